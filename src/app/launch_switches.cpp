/*
 * Reads the switches from the command line and picks the window to open from them. Unknown
 * arguments are ignored and repeated ones change nothing.
 */
#include "src/app/launch_switches.h"

namespace zembo::app {

LaunchSwitches launch_switches(std::span<const std::string> arguments) {
  LaunchSwitches switches;
  for (const std::string& argument : arguments) {
    if (argument == "--settings") switches.settings = true;
    if (argument == "--dashboard") switches.dashboard = true;
    if (argument == "--autostart") switches.autostart = true;
  }
  return switches;
}

// The order of the checks is the precedence: "--autostart" together with "--settings" still opens
// the settings.
FirstWindow first_window(const LaunchSwitches& switches) {
  if (switches.settings) return FirstWindow::settings;
  if (switches.dashboard) return FirstWindow::dashboard;
  if (switches.autostart) return FirstWindow::none;
  return FirstWindow::quick_panel;
}

FirstWindow window_for_later_start(const LaunchSwitches& switches) {
  const FirstWindow window = first_window(switches);
  // Only "--autostart" without a window switch gives none, and that becomes the quick panel.
  return window == FirstWindow::none ? FirstWindow::quick_panel : window;
}

}  // namespace zembo::app
