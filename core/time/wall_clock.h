#pragma once

#include <atomic>
#include <cstdint>

namespace zembo {

// The current time in whole milliseconds since 1970-01-01 00:00:00 UTC.
std::int64_t now_epoch_ms();

// Where the scheduler and the storage learn the current time. Local dates
// and times are derived from its answer through the process's time zone.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::int64_t now_epoch_ms() const = 0;
};

class SystemWallClock final : public WallClock {
 public:
  std::int64_t now_epoch_ms() const override { return zembo::now_epoch_ms(); }
};

// A clock that stands still until told otherwise; safe to move from another
// thread while it is read.
class FixedWallClock final : public WallClock {
 public:
  explicit FixedWallClock(std::int64_t epoch_ms) : now_(epoch_ms) {}
  std::int64_t now_epoch_ms() const override { return now_.load(); }
  void set(std::int64_t epoch_ms) { now_.store(epoch_ms); }
  void advance(std::int64_t ms) { now_.fetch_add(ms); }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace zembo
