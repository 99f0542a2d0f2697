// Display tests wait for the toolkit by running its main loop: pending events
// are dispatched, then the test sleeps briefly and asks again.
#pragma once

#include <glib.h>

#include <chrono>
#include <thread>

namespace zembo::platform::testing {

// Runs the default main context until `done()` holds (true) or `limit` has
// passed (false). Main thread only.
template <class Done>
bool pump_main_loop_until(Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace zembo::platform::testing
