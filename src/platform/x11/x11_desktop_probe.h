#pragma once

#include <expected>
#include <memory>
#include <string>

#include "src/probes/desktop_probe_service.h"

namespace zembo::platform::x11 {

// The desktop probes of this system: X11 through connections of their own,
// /proc for images, desktop entries for product names and the session bus
// screen saver for the lock. `display` null means the DISPLAY variable.
// Fails when the X display cannot be reached.
std::expected<std::unique_ptr<DesktopProbeService>, std::string> make_x11_desktop_probe(const char* display = nullptr);

}  // namespace zembo::platform::x11
