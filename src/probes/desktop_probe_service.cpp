/*
 * Answers the shell's questions about the desktop by combining the window, process, product name
 * and lock ports. A foreground probe picks a window, notes it in the shared cells, finds its owner
 * and then names that process from the cache or by a full lookup. The focus routines use the same
 * cells to find the last window of another program, and check its owner again before trusting the
 * stored id. The monitor thread writes to the same cells.
 */
#include "src/probes/desktop_probe_service.h"

#include <utility>

#include "src/probes/application_naming.h"

namespace zembo::platform {

// The members are initialized in the order the class declares them, so ports_ is already filled
// when own_process_ is read through it.
DesktopProbeService::DesktopProbeService(DesktopProbePorts ports)
    : ports_(std::move(ports)),
      own_process_(ports_.processes->own_process_id()),
      cells_(std::make_shared<ForegroundWindowCells>()) {}

std::uint64_t DesktopProbeService::system_idle_seconds() {
  const std::optional<std::uint64_t> idle = ports_.windows->idle_milliseconds();
  // Integer division drops the rest: 8999 ms gives 8 seconds.
  return idle ? *idle / 1000 : 0;
}

bool DesktopProbeService::session_is_locked() { return ports_.lock_state->is_locked(); }

std::optional<ForegroundApplication> DesktopProbeService::foreground_application() {
  WindowSystem& windows = *ports_.windows;
  WindowId window = windows.active_window();
  if (window == 0) window = cells_->foreground_window();
  if (window == 0) return std::nullopt;

  // Stored before the owner is known, so a window that ends up as the placeholder is remembered
  // too.
  cells_->set_foreground_window(window);
  // One owner read serves both questions: whether the window is another
  // program's, and which process to name. A dead window has no owner.
  const ProcessId process = windows.window_process_id(window);
  if (is_external_process(process, own_process_)) {
    cells_->set_last_external_window(window);
  }
  // Must come before the cache lookup, because 0 means an unknown owner and not a process that
  // could have an entry.
  if (process == 0) return restricted_application();
  if (auto cached = LAST_APPLICATION.cached_application(process)) return cached;

  std::optional<ForegroundApplication> application = resolve_process(process);
  if (!application) return restricted_application();
  LAST_APPLICATION.store(process, *application);
  return application;
}

std::optional<ForegroundApplication> DesktopProbeService::resolve_process(ProcessId process) {
  const std::optional<std::string> image_path = ports_.processes->process_image_path(process);
  if (!image_path) return std::nullopt;

  // A path without a file name still counts as a successful lookup, so this fallback gets cached,
  // unlike restricted_application().
  std::string executable = executable_file_name(*image_path).value_or("restricted.exe");
  // The name has to be made before the next line moves executable away.
  std::string name = application_display_name(executable, ports_.product_names->product_name(*image_path));
  return ForegroundApplication{.executable = std::move(executable), .name = std::move(name)};
}

void DesktopProbeService::remember_external_foreground() {
  remember_if_external(*cells_, *ports_.windows, own_process_, ports_.windows->active_window());
}

std::optional<FocusRestoreTarget> DesktopProbeService::last_external_foreground_window() {
  // Brings the cell up to date first, so a program that is in front right now is the one returned.
  remember_external_foreground();
  WindowSystem& windows = *ports_.windows;
  const WindowId window = cells_->last_external_window();
  if (window == 0 || !is_external_process(windows.window_process_id(window), own_process_)) return std::nullopt;
  return FocusRestoreTarget{.window = window};
}

bool DesktopProbeService::restore_focus(FocusRestoreTarget target) {
  WindowSystem& windows = *ports_.windows;
  if (target.window == 0 || !is_external_process(windows.window_process_id(target.window), own_process_)) {
    return false;
  }
  if (!windows.is_window_visible(target.window)) return false;
  // Comes before the activation, so that a minimized window is on screen when it receives the
  // focus.
  if (windows.is_minimized(target.window)) windows.unminimize(target.window);
  return windows.activate(target.window);
}

std::expected<void, std::string> DesktopProbeService::start_foreground_monitor() {
  // The qualifier is needed: inside the class the plain name finds this member function instead of
  // the free one.
  return platform::start_foreground_monitor(cells_, ports_.open_active_window_watch, own_process_);
}

}  // namespace zembo::platform
