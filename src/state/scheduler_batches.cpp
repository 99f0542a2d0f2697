/*
 * A first-in, first-out queue; each call holds the mutex for its whole body.
 */
#include "src/state/scheduler_batches.h"

namespace zembo::state {

std::uint64_t SchedulerBatchQueue::push(BatchOrigin origin, std::vector<EngineEvent> events) {
  std::lock_guard lock(mutex_);
  // Numbered and appended under one hold of the mutex, so queue order matches sequence order; the
  // first batch gets 1.
  const std::uint64_t sequence = next_sequence_++;
  batches_.push_back({sequence, origin, std::move(events)});
  return sequence;
}

std::optional<SchedulerBatch> SchedulerBatchQueue::pop() {
  std::lock_guard lock(mutex_);
  if (batches_.empty()) return std::nullopt;
  SchedulerBatch batch = std::move(batches_.front());
  batches_.pop_front();
  return batch;
}

bool SchedulerBatchQueue::empty() const {
  std::lock_guard lock(mutex_);
  return batches_.empty();
}

}  // namespace zembo::state
