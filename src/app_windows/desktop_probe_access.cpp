/*
 * Keeps the shared probe in the app's state registry under its interface type, the key that both
 * functions must use alike.
 */
#include "src/app_windows/desktop_probe_access.h"

namespace zembo::app_windows {

bool register_desktop_probe(shell::AppHandle& app, std::shared_ptr<platform::DesktopProbe> probe) {
  return app.state().manage<platform::DesktopProbe>(std::move(probe));
}

std::shared_ptr<platform::DesktopProbe> desktop_probe(shell::AppHandle& app) {
  return app.state().try_get<platform::DesktopProbe>();
}

}  // namespace zembo::app_windows
