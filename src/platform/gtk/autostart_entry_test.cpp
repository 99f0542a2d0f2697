#include "src/platform/gtk/autostart_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zembo::platform {
namespace {

TEST(AutostartEntry, ExecQuotesThePathByTheDesktopEntryRules) {
  struct Case {
    std::string path;
    std::string exec;
  };
  const Case cases[] = {
      {"/usr/bin/zembo", R"("/usr/bin/zembo" --autostart)"},
      {"/opt/My Apps/zembo", R"("/opt/My Apps/zembo" --autostart)"},
      // A quote inside the quoted path is escaped, and that backslash is
      // escaped again by the string-value rules.
      {R"(/a"b/zembo)", R"("/a\\"b/zembo" --autostart)"},
      {"/a$HOME/zembo", R"("/a\\$HOME/zembo" --autostart)"},
      {"/a`x`/zembo", R"("/a\\`x\\`/zembo" --autostart)"},
      {R"(/a\b/zembo)", R"("/a\\\\b/zembo" --autostart)"},
      {"/100%/zembo", R"("/100%%/zembo" --autostart)"},
      {"/a\nb/zembo", R"("/a\nb/zembo" --autostart)"},
  };
  const std::vector<std::string> arguments{"--autostart"};
  for (const Case& c : cases) EXPECT_EQ(desktop_entry_exec(c.path, arguments), c.exec) << c.path;
}

TEST(AutostartEntry, ArgumentsAreQuotedOnlyWhenNeeded) {
  EXPECT_EQ(desktop_entry_exec_argument("--autostart"), "--autostart");
  EXPECT_EQ(desktop_entry_exec_argument("two words"), R"("two words")");
  EXPECT_EQ(desktop_entry_exec_argument(""), R"("")");
  EXPECT_EQ(desktop_entry_exec_argument("%f"), "%%f");
}

TEST(AutostartEntry, EntryRunsTheExecutableWithExactlyOneExtraArgument) {
  const std::vector<std::string> arguments{"--autostart"};
  const std::string text = autostart_entry_text("Zembo", "Breaks", "/usr/bin/zembo", arguments);
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("\nName=Zembo\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=\"/usr/bin/zembo\" --autostart\n"), std::string::npos);
}

TEST(AutostartEntry, PathFollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string restore = saved != nullptr ? saved : "";
  setenv("XDG_CONFIG_HOME", "/tmp/zembo-config", 1);
  EXPECT_EQ(autostart_entry_path("com.dunmo.zembo"), "/tmp/zembo-config/autostart/com.dunmo.zembo.desktop");
  setenv("XDG_CONFIG_HOME", "relative/not/allowed", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(autostart_entry_path("com.dunmo.zembo"), "/home/someone/.config/autostart/com.dunmo.zembo.desktop");
  if (saved != nullptr) {
    setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace zembo::platform
