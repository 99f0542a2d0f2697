#pragma once

#include <string_view>

#include "src/shell/app_handle.h"
#include "src/shell/tray.h"

namespace zembo::app {

// The handlers start-up gives the tray icon "zembo-tray". Both run on the
// main thread, need the registered ZemboState, report nothing and drop every
// failure.

// The release of a left click toggles the quick panel; every other event is
// ignored.
void handle_tray_icon_event(shell::AppHandle& app, const shell::TrayIconEvent& event);

// The menu items, by exact id: "open", "dashboard", "settings", "take-break",
// "pause-15", "pause-60", "pause-today", "pause-until", "resume",
// "pause-tracking", "resume-tracking", "quit". Any other id is ignored.
void handle_tray_menu_event(shell::AppHandle& app, std::string_view id);

}  // namespace zembo::app
