#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "core/scheduler/engine_event.h"

namespace zembo::state {

// Who asked the scheduler for a batch. Batches of the engine loop are dropped
// once the program is stopping; those of a page command or tray item are
// applied whenever they are drained.
enum class BatchOrigin { engine_loop, main_thread };

struct SchedulerBatch {
  std::uint64_t sequence = 0;
  BatchOrigin origin = BatchOrigin::engine_loop;
  std::vector<EngineEvent> events;
};

// The batches the scheduler produced and the main thread has not applied
// yet, in the order the scheduler produced them. Pushing happens under the
// scheduler lock (so sequence order is the scheduler's own order); popping
// happens on the main thread only. The queue's own mutex is a leaf: it is
// held only inside these calls and never while anything else is taken or
// awaited.
class SchedulerBatchQueue {
 public:
  // Call while holding the scheduler lock that produced `events`. Answers
  // the batch's sequence number.
  std::uint64_t push(BatchOrigin origin, std::vector<EngineEvent> events);

  // The oldest batch not yet applied. Main thread only.
  std::optional<SchedulerBatch> pop();

  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t next_sequence_ = 1;
  std::deque<SchedulerBatch> batches_;
};

}  // namespace zembo::state
