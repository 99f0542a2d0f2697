/*
 * Follows changes of the active window and writes them into the cells shared with the probes, on a
 * detached thread that nobody joins.
 */
#include "src/probes/foreground_monitor.h"

#include <system_error>
#include <thread>
#include <utility>

namespace zembo::platform {

void on_foreground(ForegroundWindowCells& cells, WindowOwnership& windows, ProcessId own_process, WindowId window) {
  cells.set_foreground_window(window);
  remember_if_external(cells, windows, own_process, window);
}

void run_foreground_monitor(ForegroundWindowCells& cells, ActiveWindowWatch& watch, ProcessId own_process) {
  while (const std::optional<WindowId> window = watch.next_active_window()) {
    // Window 0 must pass this check so that the foreground cell can be cleared to "none".
    if (*window != 0 && watch.window_process_id(*window) == own_process) continue;
    on_foreground(cells, watch, own_process, *window);
  }
}

std::expected<void, std::string> start_foreground_monitor(std::shared_ptr<ForegroundWindowCells> cells,
                                                          ActiveWindowWatchFactory open_watch, ProcessId own_process) {
  try {
    // The thread holds its own share of the cells, so they outlive the caller if need be.
    std::thread([cells = std::move(cells), open_watch = std::move(open_watch), own_process] {
      // Calling an empty std::function would throw, so a missing factory is treated like a failed
      // open.
      const std::unique_ptr<ActiveWindowWatch> watch = open_watch ? open_watch() : nullptr;
      if (watch) run_foreground_monitor(*cells, *watch, own_process);
    }).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(std::string("failed to spawn thread: ") + error.what());
  }
  return {};
}

}  // namespace zembo::platform
