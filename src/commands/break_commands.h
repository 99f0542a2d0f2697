#pragma once

#include <cstdint>
#include <string>

#include "core/scheduler/runtime_snapshot.h"
#include "src/shell/app_handle.h"
#include "src/shell/result.h"
#include "src/state/zembo_state.h"

namespace zembo::commands {

// The break commands. Main thread: scheduler changes go through the batch
// queue of the shared state, which applies batches there in the scheduler's
// order. Each answers nothing or its error text.

shell::Result<RuntimeSnapshot> get_state(state::ZemboState& state);
shell::Result<void> pause(shell::AppHandle& app, state::ZemboState& state, const std::string& mode);
shell::Result<void> resume(shell::AppHandle& app, state::ZemboState& state);
shell::Result<void> start_break(shell::AppHandle& app, state::ZemboState& state, const std::string& break_id);
shell::Result<void> complete_break(shell::AppHandle& app, state::ZemboState& state, const std::string& break_id);
shell::Result<void> skip_break(shell::AppHandle& app, state::ZemboState& state, const std::string& break_id);
shell::Result<void> snooze_break(shell::AppHandle& app, state::ZemboState& state, const std::string& break_id,
                                 std::uint64_t minutes);

}  // namespace zembo::commands
