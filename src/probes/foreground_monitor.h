#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "src/probes/foreground_window_cells.h"
#include "src/probes/window_system.h"

namespace zembo::platform {

// Opens the monitor's own connection; null when it cannot be opened.
using ActiveWindowWatchFactory = std::function<std::unique_ptr<ActiveWindowWatch>()>;

// One change of the active window: the window (0 included) becomes the last
// foreground window, and a live window of another process also the last
// external one.
void on_foreground(ForegroundWindowCells& cells, WindowOwnership& windows, ProcessId own_process, WindowId window);

// The monitor thread's loop: follows the active window until the watch ends.
// Changes to our own windows are passed over, so the cells keep what was in
// front before one of our windows took the focus.
void run_foreground_monitor(ForegroundWindowCells& cells, ActiveWindowWatch& watch, ProcessId own_process);

// Starts the monitor on a detached thread that opens its watch with
// `open_watch` and ends silently when that fails. Fails with "failed to spawn
// thread: " and the system's reason when no thread can be created.
std::expected<void, std::string> start_foreground_monitor(std::shared_ptr<ForegroundWindowCells> cells,
                                                          ActiveWindowWatchFactory open_watch, ProcessId own_process);

}  // namespace zembo::platform
