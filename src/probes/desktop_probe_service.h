#pragma once

#include <memory>

#include "src/probes/application_cache.h"
#include "src/probes/desktop_probe.h"
#include "src/probes/foreground_monitor.h"
#include "src/probes/foreground_window_cells.h"
#include "src/probes/process_info.h"
#include "src/probes/window_system.h"

namespace zembo::platform {

// The ports the probes work over. All are used from several threads.
struct DesktopProbePorts {
  std::unique_ptr<WindowSystem> windows;
  std::unique_ptr<ProcessInfo> processes;
  std::unique_ptr<ProductNames> product_names;
  std::unique_ptr<SessionLockState> lock_state;
  // Opens the foreground monitor's own connection, on the monitor's thread.
  ActiveWindowWatchFactory open_active_window_watch;
};

// The desktop probes over a window system, process information, product
// names and a lock state. The program makes one for its whole run; its window
// cells and application cache are the process-wide ones.
class DesktopProbeService final : public DesktopProbe {
 public:
  explicit DesktopProbeService(DesktopProbePorts ports);

  std::uint64_t system_idle_seconds() override;
  std::optional<ForegroundApplication> foreground_application() override;
  bool session_is_locked() override;
  void remember_external_foreground() override;
  std::optional<FocusRestoreTarget> last_external_foreground_window() override;
  bool restore_focus(FocusRestoreTarget target) override;
  std::expected<void, std::string> start_foreground_monitor() override;

  const ForegroundWindowCells& window_cells() const { return *cells_; }

 private:
  // Resolves a process in full: image path, executable file name and display
  // name. None when the process cannot be queried.
  std::optional<ForegroundApplication> resolve_process(ProcessId process);

  DesktopProbePorts ports_;
  ProcessId own_process_;
  // Shared with the monitor thread, which may outlive this object.
  std::shared_ptr<ForegroundWindowCells> cells_;
  ApplicationCache LAST_APPLICATION;
};

}  // namespace zembo::platform
