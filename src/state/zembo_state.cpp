/*
 * Moves the clock and the ready-built services into the shared state, putting scheduler and
 * activity engine each behind its own lock.
 */
#include "src/state/zembo_state.h"

namespace zembo::state {

ZemboState::ZemboState(std::shared_ptr<const WallClock> wall_clock, Storage storage_service, Scheduler scheduler,
                       ActivityEngine activity)
    : clock(std::move(wall_clock)),
      scheduler_lock(std::move(scheduler)),
      activity_lock(std::move(activity)),
      storage(std::move(storage_service)) {}

}  // namespace zembo::state
