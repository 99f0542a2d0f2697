/*
 * Assembles the desktop probe service from its ports. The X connection is opened first and the
 * lock watch started second, and an error from either ends the work and goes back to the caller.
 * The connection moves into the window system, while the active window watch is handed over as a
 * function that opens one by display name when called.
 */
#include "src/platform/x11/x11_desktop_probe.h"

#include <optional>

#include "src/platform/x11/desktop_entry_product_names.h"
#include "src/platform/x11/installed_desktop_entries.h"
#include "src/platform/x11/proc_process_info.h"
#include "src/platform/x11/screen_saver_lock_watch.h"
#include "src/platform/x11/x11_active_window_watch.h"
#include "src/platform/x11/x11_window_system.h"

namespace zembo::platform::x11 {

std::expected<std::unique_ptr<DesktopProbeService>, std::string> make_x11_desktop_probe(const char* display) {
  auto connection = X11Connection::open(display);
  if (!connection) return std::unexpected(connection.error());
  // An owned copy, since the function stored below can run after the caller's string is gone; an
  // empty optional keeps null as null.
  std::optional<std::string> watched_display;
  if (display != nullptr) watched_display = display;
  auto lock_state = ScreenSaverLockWatch::start();
  if (!lock_state) return std::unexpected(lock_state.error());

  return std::make_unique<DesktopProbeService>(DesktopProbePorts{
      .windows = std::make_unique<X11WindowSystem>(std::move(*connection)),
      .processes = std::make_unique<ProcProcessInfo>(),
      .product_names = std::make_unique<DesktopEntryProductNames>(load_installed_desktop_entries),
      .lock_state = std::move(*lock_state),
      .open_active_window_watch = [watched_display]() -> std::unique_ptr<ActiveWindowWatch> {
        return X11ActiveWindowWatch::open(watched_display ? watched_display->c_str() : nullptr);
      },
  });
}

}  // namespace zembo::platform::x11
