#pragma once

#include <atomic>

#include "src/probes/window_id.h"
#include "src/probes/window_system.h"

namespace zembo::platform {

// The two window cells shared by the probes and the foreground monitor. Each
// is one word, read and written whole without a lock; the last writer wins.
struct ForegroundWindowCells {
  // The last foreground window seen, possibly one of ours; 0 for none.
  std::atomic<WindowId> FOREGROUND_WINDOW{0};
  // The last live window of another process seen in front; 0 until the first
  // one. Never cleared: a window that dies stays here and is filtered on read.
  std::atomic<WindowId> LAST_EXTERNAL_WINDOW{0};

  WindowId foreground_window() const { return FOREGROUND_WINDOW.load(std::memory_order_relaxed); }
  WindowId last_external_window() const { return LAST_EXTERNAL_WINDOW.load(std::memory_order_relaxed); }
  void set_foreground_window(WindowId window) { FOREGROUND_WINDOW.store(window, std::memory_order_relaxed); }
  void set_last_external_window(WindowId window) { LAST_EXTERNAL_WINDOW.store(window, std::memory_order_relaxed); }
};

// Whether a window owned by `window_process` (0 for a dead window or an
// unknown owner) belongs to another program.
constexpr bool is_external_process(ProcessId window_process, ProcessId own_process) {
  return window_process != 0 && window_process != own_process;
}

// Stores `window` in LAST_EXTERNAL_WINDOW when it is a live window of another
// process; otherwise changes nothing.
void remember_if_external(ForegroundWindowCells& cells, WindowOwnership& windows, ProcessId own_process,
                          WindowId window);

}  // namespace zembo::platform
