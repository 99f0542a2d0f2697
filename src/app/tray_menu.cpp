/*
 * Describes the tray icon and its menu as plain data and hands them to the shell. build_tray takes
 * the window icon from the app's context, tray_icon_options joins it with the fixed id, tooltip,
 * menu and both handlers, and the shell's own result goes back to the caller.
 */
#include "src/app/tray_menu.h"

#include <string>

namespace zembo::app {

// The ids are what handle_tray_menu_event matches exactly, so an id renamed only here leaves its
// item doing nothing.
std::vector<shell::TrayMenuEntry> tray_menu_entries() {
  using Entry = shell::TrayMenuEntry;
  return {
      Entry::item("open", "Open Zembo"),
      Entry::item("dashboard", "Open Dashboard"),
      Entry::item("settings", "Open Settings"),
      Entry::separator_line(),
      Entry::item("take-break", "Take Break Now"),
      Entry::sub("Pause Breaks",
                 {
                     Entry::item("pause-15", "15 minutes"),
                     Entry::item("pause-60", "1 hour"),
                     Entry::item("pause-today", "Rest of day"),
                     Entry::item("pause-until", "Until resumed"),
                 }),
      Entry::item("resume", "Resume Breaks"),
      Entry::item("pause-tracking", "Pause Activity Tracking"),
      Entry::item("resume-tracking", "Resume Activity Tracking"),
      Entry::separator_line(),
      Entry::item("quit", "Exit"),
  };
}

shell::TrayIconOptions tray_icon_options(const config::WindowIcon& icon, TrayIconHandler on_icon_event,
                                         TrayMenuHandler on_menu_event) {
  shell::TrayIconOptions options;
  options.id = std::string(tray_id);
  // The pixels are copied, so the options do not depend on the caller's icon afterwards.
  options.icon = {icon.width, icon.height, {icon.rgba.begin(), icon.rgba.end()}};
  options.tooltip = std::string(tray_idle_tooltip);
  options.menu = tray_menu_entries();
  options.menu_on_left_click = false;
  options.on_icon_event = std::move(on_icon_event);
  options.on_menu_event = std::move(on_menu_event);
  return options;
}

shell::Result<void> build_tray(shell::AppHandle& app, TrayIconHandler on_icon_event, TrayMenuHandler on_menu_event) {
  const config::WindowIcon& icon = app.context().config.default_window_icon;
  // Checked before the shell is called, so this failure creates no tray; one zero or negative side
  // is enough.
  if (icon.width <= 0 || icon.height <= 0) return std::unexpected(std::string("app icon missing"));
  return app.build_tray(tray_icon_options(icon, std::move(on_icon_event), std::move(on_menu_event)));
}

}  // namespace zembo::app
