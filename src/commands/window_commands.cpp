/*
 * Passes the window commands on to the panel functions, and ends the program by requesting exit
 * code 0 before running the shutdown, an order that must be kept.
 */
#include "src/commands/window_commands.h"

#include "src/app_windows/panels.h"
#include "src/state/shutdown.h"

namespace zembo::commands {

shell::Result<void> show_settings(shell::AppHandle& app) { return app_windows::show_settings(app); }

shell::Result<void> show_dashboard(shell::AppHandle& app) { return app_windows::show_dashboard(app); }

shell::Result<void> open_logs(shell::AppHandle& app, state::ZemboState& state) {
  return app_windows::open_folder(app, state.storage.app_paths().logs_dir);
}

void quit(shell::AppHandle& app, state::ZemboState& state) {
  app.desktop().exit(0);
  state::shutdown(state);
}

}  // namespace zembo::commands
