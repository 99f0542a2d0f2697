/*
 * Checks the way from the command line to a window in two halves. The first table turns whole
 * argument lists into three flags; the second feeds such flags to the two functions that pick a
 * window, one for the first start and one for a later start.
 */
#include "src/app/launch_switches.h"

#include <gtest/gtest.h>

#include <vector>

namespace zembo::app {
namespace {

TEST(LaunchSwitches, WholeExactArgumentsAnywhere) {
  struct Case {
    std::vector<std::string> arguments;
    LaunchSwitches switches;
  };
  // The flags stand in the order settings, dashboard, autostart, so {false, true, true} is
  // dashboard with autostart. Near misses in case, dashes, value or spacing must leave all three
  // off.
  const Case cases[] = {
      {{"/usr/bin/zembo"}, {}},
      {{"/usr/bin/zembo", "--settings"}, {true, false, false}},
      {{"/usr/bin/zembo", "--autostart", "--dashboard"}, {false, true, true}},
      {{"/usr/bin/zembo", "--dashboard", "--settings", "--autostart"}, {true, true, true}},
      {{"/usr/bin/zembo", "--Settings", "-settings", "--settings=1", " --settings", "settings"}, {}},
      {{"--autostart"}, {false, false, true}},  // the program path counts as an argument too
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launch_switches(c.arguments), c.switches) << testing::PrintToString(c.arguments);
  }
}

TEST(LaunchSwitches, ChooseTheFirstWindowAndTheOneALaterStartAsksFor) {
  struct Case {
    LaunchSwitches switches;
    FirstWindow first;
    FirstWindow later;
  };
  // Settings wins over dashboard, and either wins over autostart. Autostart alone keeps the first
  // start without a window.
  const Case cases[] = {
      {{}, FirstWindow::quick_panel, FirstWindow::quick_panel},
      {{.autostart = true}, FirstWindow::none, FirstWindow::quick_panel},
      {{.settings = true, .dashboard = true, .autostart = true}, FirstWindow::settings, FirstWindow::settings},
      {{.dashboard = true, .autostart = true}, FirstWindow::dashboard, FirstWindow::dashboard},
      {{.settings = true, .dashboard = true}, FirstWindow::settings, FirstWindow::settings},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_window(c.switches), c.first);
    EXPECT_EQ(window_for_later_start(c.switches), c.later);
  }
}

}  // namespace
}  // namespace zembo::app
