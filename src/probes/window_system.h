#pragma once

#include <cstdint>
#include <optional>

#include "src/probes/window_id.h"

namespace zembo::platform {

// Who owns a window. Both the probes' connection and the foreground monitor's
// own connection answer this.
class WindowOwnership {
 public:
  virtual ~WindowOwnership() = default;

  // The process that owns the live window `window`; 0 when the window is gone
  // or its process cannot be told. One answer says both whether the window
  // exists and whose it is, so a probe asks once.
  virtual ProcessId window_process_id(WindowId window) = 0;
};

// The window system as the probes see it.
class WindowSystem : public WindowOwnership {
 public:
  // The window the window manager reports as active; 0 when none.
  virtual WindowId active_window() = 0;

  // True when the window is shown or minimized, false when it is withdrawn.
  virtual bool is_window_visible(WindowId window) = 0;

  virtual bool is_minimized(WindowId window) = 0;

  // Brings a minimized window back.
  virtual void unminimize(WindowId window) = 0;

  // Asks for `window` to become the active window; true when the request
  // was made.
  virtual bool activate(WindowId window) = 0;

  // Milliseconds since the last keyboard or mouse input; none when the
  // system cannot say.
  virtual std::optional<std::uint64_t> idle_milliseconds() = 0;
};

// One connection of the foreground monitor's own, following the active window.
class ActiveWindowWatch : public WindowOwnership {
 public:
  // Waits for the next change of the active window and answers the new one
  // (0 for none); none when the connection has ended.
  virtual std::optional<WindowId> next_active_window() = 0;
};

}  // namespace zembo::platform
