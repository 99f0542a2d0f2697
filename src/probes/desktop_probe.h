#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "src/probes/focus_restore_target.h"
#include "src/probes/foreground_application.h"

namespace zembo::platform {

// What the shell asks of the desktop: the engine loop once a second, the
// window routines around a break, and the setup sequence once. Every
// operation may be called from any thread and none takes a lock of the
// shell's shared state.
class DesktopProbe {
 public:
  virtual ~DesktopProbe() = default;

  // Whole seconds since the last keyboard or mouse input; 0 when the system
  // cannot say.
  virtual std::uint64_t system_idle_seconds() = 0;

  // The program of the foreground window; none when there is no foreground
  // window and none was seen before.
  virtual std::optional<ForegroundApplication> foreground_application() = 0;

  // True while the desktop is locked. Only reads memory, so it may run under
  // the activity lock.
  virtual bool session_is_locked() = 0;

  // Notes the foreground window when it belongs to another program; run
  // first by every routine that shows one of our windows.
  virtual void remember_external_foreground() = 0;

  // The last live window of another program, for focus restore after a break.
  virtual std::optional<FocusRestoreTarget> last_external_foreground_window() = 0;

  // Gives the focus back to `target`; true when the request was made.
  virtual bool restore_focus(FocusRestoreTarget target) = 0;

  // Starts the detached thread that follows foreground changes; fails only
  // when the thread cannot be created.
  virtual std::expected<void, std::string> start_foreground_monitor() = 0;
};

}  // namespace zembo::platform
