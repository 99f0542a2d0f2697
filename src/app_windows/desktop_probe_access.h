#pragma once

#include <memory>

#include "src/probes/desktop_probe.h"
#include "src/shell/app_handle.h"

namespace zembo::app_windows {

// The running program reaches its desktop probe through the app's state
// registry: start-up registers it once (before the engine loop starts) as a
// shared_ptr<platform::DesktopProbe>, and the window routines, the batch
// application and the tray look it up. Any thread.

// False, and nothing changes, when one is registered already.
bool register_desktop_probe(shell::AppHandle& app, std::shared_ptr<platform::DesktopProbe> probe);

// Null before registration; callers then skip what needs it.
std::shared_ptr<platform::DesktopProbe> desktop_probe(shell::AppHandle& app);

}  // namespace zembo::app_windows
