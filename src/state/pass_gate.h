#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zembo::state {

// Lets `shutdown` know whether an engine pass is under way, so its journal
// line "app_stopped" stays the last one: a pass only begins while the
// stopping flag is clear, and the flag is set under the same mutex, so no
// pass can begin after the stop has looked. The mutex is a leaf: held only
// inside these calls.
class PassGate {
 public:
  // Engine thread, at the start of a pass, holding no lock. False when
  // `stopping` is set: the loop ends.
  bool begin_pass(const std::atomic<bool>& stopping);
  // Engine thread, at the end of every begun pass (also when it failed).
  void end_pass();

  // Sets `stopping`; true only for the call that changed it.
  bool stop(std::atomic<bool>& stopping);

  // Waits at most `limit` for a pass under way to end; true when none is
  // under way any more. Never call it holding a lock of the shared state.
  bool wait_for_pass_end(std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool pass_under_way_ = false;
};

}  // namespace zembo::state
