#include "src/probes/foreground_window_cells.h"

namespace zembo::platform {

bool is_external_window(WindowOwnership& windows, ProcessId own_process, WindowId window) {
  if (window == 0 || !windows.is_window(window)) return false;
  const ProcessId process = windows.window_process_id(window);
  return process != 0 && process != own_process;
}

void remember_if_external(ForegroundWindowCells& cells, WindowOwnership& windows,
                          ProcessId own_process, WindowId window) {
  if (is_external_window(windows, own_process, window)) {
    cells.LAST_EXTERNAL_WINDOW.store(window, std::memory_order_relaxed);
  }
}

}  // namespace zembo::platform
