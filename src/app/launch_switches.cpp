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

}  // namespace zembo::app
