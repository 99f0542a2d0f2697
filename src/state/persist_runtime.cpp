/*
 * Splits a save in two: stamp, copy and generation happen in one scheduler lock scope, the disk
 * write after it closes.
 */
#include "src/state/persist_runtime.h"

#include "core/time/local_time.h"

namespace zembo::state {

shell::Result<void> persist_runtime(ZemboState& state) {
  PersistedState copy;
  std::uint64_t generation = 0;
  {
    auto scheduler = state.scheduler_lock.lock();
    if (!scheduler) return std::unexpected(scheduler.error());
    (*scheduler)->state().last_saved_at = rfc3339_utc_from_ms(state.now_epoch_ms());
    copy = (*scheduler)->state();
    // Drawn under the same lock as the copy; drawn after it, an older copy could get the higher
    // number and win.
    generation = state.save_order.next_generation();
  }
  auto saved = state.save_order.save(generation, state.storage, copy);
  if (!saved) return std::unexpected(saved.error().display_text());
  return {};
}

}  // namespace zembo::state
