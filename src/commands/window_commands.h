#pragma once

#include "src/shell/app_handle.h"
#include "src/shell/result.h"
#include "src/state/zembo_state.h"

namespace zembo::commands {

// The window and application commands. Main thread; no lock held.

shell::Result<void> show_settings(shell::AppHandle& app);
shell::Result<void> show_dashboard(shell::AppHandle& app);
// The logs folder in the desktop's file manager.
shell::Result<void> open_logs(shell::AppHandle& app, state::ZemboState& state);
// The once-only stop, then the request to end the process with code 0.
void quit(shell::AppHandle& app, state::ZemboState& state);

}  // namespace zembo::commands
