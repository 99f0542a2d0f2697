/*
 * Checks the entry text from two sides: against exact expected strings, and by giving it to GLib's
 * key file reader and to the desktop-file-validate program, which must be installed. The last test
 * covers the folder choice and changes environment variables of the whole test process while it
 * runs.
 */
#include "src/platform/gtk/autostart_entry.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zembo::platform {
namespace {

TEST(AutostartEntry, ExecQuotesThePathByTheDesktopEntryRules) {
  struct Case {
    std::string path;
    std::string exec;
  };
  // The expected texts are raw strings: in the last case the path holds a real line break, while
  // the Exec value holds a backslash and the letter n. A single backslash in a path ends up as
  // four, doubled once by each layer.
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
  // The percent sign is doubled without quotes, so a starter passes on the text %f and no file
  // name.
  EXPECT_EQ(desktop_entry_exec_argument("%f"), "%%f");
}

TEST(AutostartEntry, EntryRunsTheExecutableWithExactlyOneExtraArgument) {
  const std::vector<std::string> arguments{"--autostart"};
  const std::string text = autostart_entry_text("Zembo", "Breaks", "/usr/bin/zembo", arguments);
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("\nName=Zembo\n"), std::string::npos);
  // Searching for both lines as one text also proves that a line break follows the single argument
  // directly.
  EXPECT_NE(text.find("\nTryExec=/usr/bin/zembo\nExec=\"/usr/bin/zembo\" --autostart\n"), std::string::npos);
}

// A session starter skips an entry whose TryExec names no program, so once
// Zembo is removed nothing tries to start it at sign-in. TryExec is a plain
// string, not a quoted Exec argument: a reader must get the path back as is.
TEST(AutostartEntry, TryExecNamesTheExecutableAsReadersReadItBack) {
  // Covers a space at the end, both kinds of quote, shell characters, text that already looks like
  // an escape (\b, \s), and real tabs and line breaks.
  const std::string paths[] = {
      "/usr/bin/zembo",  "/opt/My Apps/zembo", "/opt/zembo ", R"(/a"b'c/zembo)", "/a$HOME`x`;b=c#d[e]/zembo",
      R"(/a\b\s/zembo)", "/100%/zembo",        "/a\tb/zembo", "/a\nb\rc/zembo",
  };
  const std::vector<std::string> arguments{"--autostart"};
  // `mkdtemp` writes the folder's name over the X characters, so it needs a string it may change.
  std::string pattern = "/tmp/zembo-entry-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  for (const std::string& path : paths) {
    const std::string text = autostart_entry_text("Zembo", "Breaks", path, arguments);

    GKeyFile* entry = g_key_file_new();
    GError* error = nullptr;
    ASSERT_TRUE(g_key_file_load_from_data(entry, text.c_str(), text.size(), G_KEY_FILE_NONE, &error)) << text;
    // This call undoes the string-value escapes, so the result is compared with the raw path and
    // not with the escaped text.
    gchar* try_exec = g_key_file_get_string(entry, "Desktop Entry", "TryExec", nullptr);
    EXPECT_STREQ(try_exec, path.c_str()) << text;
    g_free(try_exec);
    g_key_file_free(entry);

    const std::filesystem::path file = folder / "com.dunmo.zembo.desktop";
    // The unnamed stream closes at the end of this statement, so the whole text is in the file
    // before the validator reads it.
    std::ofstream(file) << text;
    gchar* output = nullptr;
    gint status = 0;
    const std::string command = "desktop-file-validate " + file.string();
    // True only means that the program could be started and waited for; its verdict is in
    // `status`, checked next.
    ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), &output, nullptr, &status, nullptr));
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << output << text;
    EXPECT_STREQ(output, "") << "hints and warnings count too:\n" << text;
    g_free(output);
  }
  std::filesystem::remove_all(folder);
}

TEST(AutostartEntry, PathFollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, since `setenv` may invalidate the text `saved` points to; from here on `saved`
  // only tells whether the variable was set.
  const std::string restore = saved != nullptr ? saved : "";
  setenv("XDG_CONFIG_HOME", "/tmp/zembo-config", 1);
  EXPECT_EQ(autostart_entry_path("com.dunmo.zembo"), "/tmp/zembo-config/autostart/com.dunmo.zembo.desktop");
  setenv("XDG_CONFIG_HOME", "relative/not/allowed", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(autostart_entry_path("com.dunmo.zembo"), "/home/someone/.config/autostart/com.dunmo.zembo.desktop");
  if (saved != nullptr) {
    setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  } else {
    // A variable that was not set is removed again, not left behind as an empty one.
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace zembo::platform
