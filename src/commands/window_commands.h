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
// The request to end the process with code 0, then the once-only stop. The
// request comes first so the shell takes no more later starts while the
// stop runs (up to two seconds for an engine pass, then the saves): a start
// in that moment waits and becomes the next instance. The shell's own exit
// handling may run the stop inside the request; then it does nothing here.
void quit(shell::AppHandle& app, state::ZemboState& state);

}  // namespace zembo::commands
