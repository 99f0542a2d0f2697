#pragma once

// Test support: the shared state of the state fixture, plus the engine's
// ports on a fake monotonic clock, so a test runs single passes by hand and
// drains what they posted to the main thread.

#include <algorithm>
#include <string>
#include <vector>

#include "src/engine/engine_loop.h"
#include "src/engine/testing/fake_monotonic_clock.h"
#include "src/state/testing/state_fixture.h"

namespace zembo::engine::testing {

class EngineFixture : public state::testing::StateFixture {
 public:
  explicit EngineFixture(state::testing::StateOptions options = {}) : StateFixture(std::move(options)) {
    ports.probe = probe;
    ports.monotonic = monotonic;
    ports.wait_before_pass = [] {};
    timers = EngineTimers::starting_at(monotonic->now());
  }

  // One pass `seconds` after the previous one on both clocks; what it posted
  // stays queued until `drain`.
  PassOutcome pass(double seconds = 1.0) {
    monotonic->advance_secs(seconds);
    clock->advance(static_cast<std::int64_t>(seconds * 1000));
    return engine_pass(app, *state, ports, timers);
  }

  // The main thread's turn.
  int drain() { return app.run_posted(); }

  // The call log, without the lines that start with any of `prefixes`.
  std::vector<std::string> calls_without(std::initializer_list<std::string> prefixes) const {
    std::vector<std::string> out;
    for (const std::string& line : app.log->entries()) {
      const bool dropped = std::any_of(prefixes.begin(), prefixes.end(),
                                       [&](const std::string& prefix) { return line.starts_with(prefix); });
      if (!dropped) out.push_back(line);
    }
    return out;
  }

  // Page events by name, in order.
  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& event : app.page_bus.events()) names.push_back(event.name);
    return names;
  }

  std::vector<std::string> events_named(const std::string& name) const {
    std::vector<std::string> payloads;
    for (const auto& event : app.page_bus.events()) {
      if (event.name == name) payloads.push_back(event.payload_json);
    }
    return payloads;
  }

  std::shared_ptr<FakeMonotonicClock> monotonic = std::make_shared<FakeMonotonicClock>();
  EnginePorts ports;
  EngineTimers timers;
};

}  // namespace zembo::engine::testing
