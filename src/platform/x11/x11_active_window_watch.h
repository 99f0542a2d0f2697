#pragma once

#include <memory>

#include "src/platform/x11/x11_connection.h"
#include "src/probes/window_system.h"

namespace zembo::platform::x11 {

// Follows _NET_ACTIVE_WINDOW through property changes of the root window, on
// a connection of the foreground monitor's own.
class X11ActiveWindowWatch final : public ActiveWindowWatch {
 public:
  // Opens the connection and starts listening; null when either fails.
  static std::unique_ptr<X11ActiveWindowWatch> open(const char* display = nullptr);

  ProcessId window_process_id(WindowId window) override;
  std::optional<WindowId> next_active_window() override;

 private:
  explicit X11ActiveWindowWatch(std::unique_ptr<X11Connection> connection);

  std::unique_ptr<X11Connection> connection_;
};

}  // namespace zembo::platform::x11
