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

}  // namespace
}  // namespace zembo::app
