#pragma once

#include <span>
#include <string>

namespace zembo::app {

// The command-line switches, each true when some whole argument equals it
// exactly (case included), wherever it stands; the program path counts too.
struct LaunchSwitches {
  bool settings = false;
  bool dashboard = false;
  bool autostart = false;
  friend bool operator==(const LaunchSwitches&, const LaunchSwitches&) = default;
};

LaunchSwitches launch_switches(std::span<const std::string> arguments);

enum class FirstWindow { none, quick_panel, settings, dashboard };

// The window a start opens: settings before the dashboard before the quick
// panel; a start at sign-in shows only the tray icon.
FirstWindow first_window(const LaunchSwitches& switches);

// The window a later start asks the running instance for: as the first
// start, except that it always opens one, "--autostart" or not.
FirstWindow window_for_later_start(const LaunchSwitches& switches);

}  // namespace zembo::app
