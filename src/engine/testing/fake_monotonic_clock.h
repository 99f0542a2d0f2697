/*
 * Gives engine code a time that stands still until `advance` or `advance_secs` adds to an atomic
 * offset, which `now` puts on top of a fixed start point.
 */
#pragma once

#include <atomic>
#include <chrono>

#include "src/engine/engine_loop.h"

namespace zembo::engine::testing {

// A monotonic clock the test moves by hand.
class FakeMonotonicClock final : public MonotonicClock {
 public:
  std::chrono::steady_clock::time_point now() const override { return start + offset_.load(); }
  void advance(std::chrono::nanoseconds step) { offset_.store(offset_.load() + step); }
  // Parts of a second count down to whole nanoseconds: 0.25 moves the clock by 250'000'000.
  void advance_secs(double seconds) { advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9))); }

  const std::chrono::steady_clock::time_point start{std::chrono::hours(1000)};

 private:
  std::atomic<std::chrono::nanoseconds> offset_{std::chrono::nanoseconds::zero()};
};

}  // namespace zembo::engine::testing
