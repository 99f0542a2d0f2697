#include "src/platform/gtk/process_info.h"

#include <gtest/gtest.h>

namespace zembo::platform {
namespace {

// The start-at-sign-in entry names this path, so after a package upgrade
// replaced the running executable it still names /usr/bin/zembo.
TEST(ProcessInfo, TheExecutablePathOutlivesAnUpgradeThatReplacedTheFile) {
  struct Case {
    std::string link;
    std::string path;
  };
  const Case cases[] = {
      {"/usr/bin/zembo", "/usr/bin/zembo"},
      {"/usr/bin/zembo (deleted)", "/usr/bin/zembo"},
      {"/home/a (deleted) b/zembo", "/home/a (deleted) b/zembo"},
      {"/opt/zembo (deleted) (deleted)", "/opt/zembo (deleted)"},
  };
  for (const Case& c : cases) EXPECT_EQ(executable_path_from_link(c.link), c.path) << c.link;
  EXPECT_TRUE(executable_path().is_absolute());
}

}  // namespace
}  // namespace zembo::platform
