#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "config/window_icon.h"
#include "src/shell/app_handle.h"
#include "src/shell/tray.h"

namespace zembo::app {

inline constexpr std::string_view tray_id = "zembo-tray";
inline constexpr std::string_view tray_idle_tooltip = "Zembo - Protecting your focus";

// The tray menu, top to bottom. It never changes while the program runs: an
// item whose action does not apply at the moment is still offered.
std::vector<shell::TrayMenuEntry> tray_menu_entries();

using TrayIconHandler = std::function<void(shell::AppHandle&, const shell::TrayIconEvent&)>;
using TrayMenuHandler = std::function<void(shell::AppHandle&, std::string_view item_id)>;

// The icon "zembo-tray" with the window icon, the idle tooltip and the menu,
// which opens on the right button only.
shell::TrayIconOptions tray_icon_options(const config::WindowIcon& icon, TrayIconHandler on_icon_event,
                                         TrayMenuHandler on_menu_event);

// Builds the icon and its menu once and leaves them to the shell; fails with
// the shell's text, or "app icon missing" without a window icon.
shell::Result<void> build_tray(shell::AppHandle& app, TrayIconHandler on_icon_event, TrayMenuHandler on_menu_event);

}  // namespace zembo::app
