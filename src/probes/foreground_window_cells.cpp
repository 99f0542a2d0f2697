/*
 * Holds the one rule for updating the last external window, used by both the probe service and the
 * monitor thread.
 */
#include "src/probes/foreground_window_cells.h"

namespace zembo::platform {

void remember_if_external(ForegroundWindowCells& cells, WindowOwnership& windows, ProcessId own_process,
                          WindowId window) {
  if (window != 0 && is_external_process(windows.window_process_id(window), own_process)) {
    cells.set_last_external_window(window);
  }
}

}  // namespace zembo::platform
