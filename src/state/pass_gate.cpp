/*
 * Orders the start of a pass against the stop by deciding both under one mutex.
 */
#include "src/state/pass_gate.h"

namespace zembo::state {

bool PassGate::begin_pass(const std::atomic<bool>& stopping) {
  std::lock_guard lock(mutex_);
  if (stopping.load()) return false;
  pass_under_way_ = true;
  return true;
}

void PassGate::end_pass() {
  {
    std::lock_guard lock(mutex_);
    pass_under_way_ = false;
  }
  ended_.notify_all();
}

bool PassGate::stop(std::atomic<bool>& stopping) {
  std::lock_guard lock(mutex_);
  return !stopping.exchange(true);
}

bool PassGate::wait_for_pass_end(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The condition is checked before waiting, so with no pass under way this returns true at once.
  return ended_.wait_for(lock, limit, [this] { return !pass_under_way_; });
}

}  // namespace zembo::state
