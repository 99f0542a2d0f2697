/*
 * Turns the break commands into scheduler operations. Reading the state locks the scheduler
 * directly, while changes are handed to the engine as a function that it runs with the scheduler
 * and the current time. Refusals, such as an unknown break id, come back from there as error text.
 */
#include "src/commands/break_commands.h"

#include "src/engine/batch_application.h"

namespace zembo::commands {

// The snapshot is built while the lock is held, so no change can slip in halfway. A failed lock
// answers its own error.
shell::Result<RuntimeSnapshot> get_state(state::ZemboState& state) {
  auto scheduler = state.scheduler_lock.lock();
  if (!scheduler) return std::unexpected(scheduler.error());
  return (*scheduler)->snapshot(state.now_epoch_ms());
}

// The mode text is passed on unchecked; an unknown mode is refused further down.
shell::Result<void> pause(shell::AppHandle& app, state::ZemboState& state, const std::string& mode) {
  return engine::perform_pause(app, state, mode);
}

// Resuming needs no time, so the second parameter is unnamed. The lambda's spelled-out return type
// fixes what the engine receives.
shell::Result<void> resume(shell::AppHandle& app, state::ZemboState& state) {
  return engine::apply_scheduler_operation(app, state,
                                           [](Scheduler& scheduler, std::int64_t)
                                               -> Scheduler::Result<Scheduler::Events> { return scheduler.resume(); });
}

shell::Result<void> start_break(shell::AppHandle& app, state::ZemboState& state, const std::string& break_id) {
  return engine::apply_scheduler_operation(app, state, [&break_id](Scheduler& scheduler, std::int64_t now) {
    return scheduler.start_break(break_id, now);
  });
}

shell::Result<void> complete_break(shell::AppHandle& app, state::ZemboState& state, const std::string& break_id) {
  return engine::apply_scheduler_operation(app, state, [&break_id](Scheduler& scheduler, std::int64_t now) {
    return scheduler.complete_break(break_id, now);
  });
}

shell::Result<void> skip_break(shell::AppHandle& app, state::ZemboState& state, const std::string& break_id) {
  return engine::apply_scheduler_operation(app, state, [&break_id](Scheduler& scheduler, std::int64_t) {
    return scheduler.skip_break(break_id);
  });
}

// The minutes are not checked here; the scheduler decides which lengths it accepts.
shell::Result<void> snooze_break(shell::AppHandle& app, state::ZemboState& state, const std::string& break_id,
                                 std::uint64_t minutes) {
  return engine::apply_scheduler_operation(app, state, [&break_id, minutes](Scheduler& scheduler, std::int64_t now) {
    return scheduler.snooze_break(break_id, minutes, now);
  });
}

}  // namespace zembo::commands
