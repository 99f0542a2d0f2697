#pragma once

#include <memory>

#include "src/platform/x11/x11_connection.h"
#include "src/probes/window_system.h"

namespace zembo::platform::x11 {

// The window system of the probes over an X connection of their own: the
// active window from EWMH, owners from X-Resource, idle time from
// MIT-SCREEN-SAVER, activation through the window manager, or directly when
// none runs.
class X11WindowSystem final : public WindowSystem {
 public:
  explicit X11WindowSystem(std::unique_ptr<X11Connection> connection);

  ProcessId window_process_id(WindowId window) override;
  WindowId active_window() override;
  bool is_window_visible(WindowId window) override;
  bool is_minimized(WindowId window) override;
  void unminimize(WindowId window) override;
  bool activate(WindowId window) override;
  std::optional<std::uint64_t> idle_milliseconds() override;

 private:
  // True while an EWMH window manager runs: its check window names itself.
  bool window_manager_running();

  std::unique_ptr<X11Connection> connection_;
};

}  // namespace zembo::platform::x11
