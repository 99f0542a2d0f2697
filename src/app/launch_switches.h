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

}  // namespace zembo::app
