// What the package installs, installed into a folder of the test's own with
// `cmake --install`: exactly the executable, its web-process module, its
// desktop entry and its icons; the entry as the desktop's own validator
// reads it; the icons as PNG files of their sizes; and the installed program
// started as a user would, with private folders on the test script's virtual
// display.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/application_config.h"
#include "config/window_icon.h"
#include "src/app/testing/desktop_session.h"
#include "src/app/testing/zembo_process.h"

namespace zembo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct CommandResult {
  // Stays -1 when the program could not be started, so a check for 0 fails then too.
  int exit_code = -1;
  std::string output;  // standard and error output together
};

// Runs a program found on PATH and waits for it to end. Error output is appended after all
// standard output, so the two are not interleaved in the order they were written.
CommandResult run_command(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow the strings in `arguments`, which outlive the call; the null pointer
  // pushed afterwards ends the list.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  char* out = nullptr;
  char* err = nullptr;
  int status = 0;
  GError* error = nullptr;
  CommandResult result;
  // On failure GLib hands back no output buffers, so only the error has to be freed; its message
  // becomes the output, which the tests print.
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status,
                    &error)) {
    result.output = error->message;
    g_error_free(error);
    return result;
  }
  result.output = std::string(out != nullptr ? out : "") + (err != nullptr ? err : "");
  g_free(out);
  g_free(err);
  // A program ended by a signal gets the shell's convention of 128 plus the signal number: signal
  // 9 gives 137, which cannot pass for success.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Key and value of every line of a desktop entry's main group, in order.
std::vector<std::pair<std::string, std::string>> entry_keys(const fs::path& file) {
  std::vector<std::pair<std::string, std::string>> keys;
  for (const std::string& line : app::testing::read_lines(file)) {
    const auto equals = line.find('=');
    // Only the first '=' splits the line, so a value may hold more of them. Lines without one,
    // such as the group header or a blank line, are dropped.
    if (equals != std::string::npos) keys.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return keys;
}

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colour_type = -1;
};

// The size a PNG file declares in its header, read from the bytes.
std::optional<PngSize> png_size(const fs::path& file) {
  const std::string bytes = app::testing::read_file(file);
  static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
  // The 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 of length, 4 of type, 13 of
  // data and 4 of checksum. The type therefore stands at 12, and the reads below, up to byte 25,
  // stay inside the string.
  if (bytes.size() < 33 || bytes.compare(0, 8, signature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  auto big_endian = [&](std::size_t at) {
    std::uint32_t value = 0;
    // The cast to an unsigned byte keeps a value above 127 from being sign-extended over the bits
    // already gathered. The bytes 00 00 01 00 give 256.
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
  };
  // IHDR data starts at 16 with the width, then the height at 20, the bit depth at 24 and the
  // colour type at 25.
  return PngSize{big_endian(16), big_endian(20), static_cast<std::uint8_t>(bytes[25])};
}

// Lists paths relative to the root. Folders are walked but not listed, so an empty one would not
// show in the result.
std::vector<std::string> files_below(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).string());
  }
  // Directory iteration has no fixed order; sorting lets a test compare the list with a literal
  // one, which must then be in byte order too: "128x128" before "256x256" before "32x32".
  std::sort(files.begin(), files.end());
  return files;
}

// Installs the package once for the whole suite; the tests share that one tree through `prefix`,
// so a test that changed it would affect the ones after it.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = "/tmp/zembo-install-XXXXXX";
    // mkdtemp replaces the X's in place, which is why the pattern is a mutable string; afterwards
    // it holds the real folder name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Set before the install runs, so the teardown finds the folder even when the install fails.
    prefix = new fs::path(fs::path(pattern) / "usr");
    const CommandResult installed =
        run_command({ZEMBO_CMAKE, "--install", ZEMBO_BUILD_DIR, "--prefix", prefix->string()});
    ASSERT_EQ(installed.exit_code, 0) << installed.output;
  }
  static void TearDownTestSuite() {
    // The prefix is the "usr" folder inside the temporary one, so removing its parent clears
    // everything. It is still null when the temporary folder could not be made.
    if (prefix != nullptr) fs::remove_all(prefix->parent_path());
    delete prefix;
    prefix = nullptr;
  }

  static fs::path entry() { return *prefix / "share/applications/com.dunmo.zembo.desktop"; }

  static inline fs::path* prefix = nullptr;
};

TEST_F(Installed, ExactlyTheExecutableItsModuleItsDesktopEntryAndItsIcons) {
  EXPECT_EQ(files_below(*prefix), (std::vector<std::string>{
                                      "bin/zembo",
                                      "lib/zembo/web-extensions/libzembo-page-events.so",
                                      "share/applications/com.dunmo.zembo.desktop",
                                      "share/icons/hicolor/128x128/apps/com.dunmo.zembo.png",
                                      "share/icons/hicolor/256x256/apps/com.dunmo.zembo.png",
                                      "share/icons/hicolor/32x32/apps/com.dunmo.zembo.png",
                                  }));
  // The permission bit is read directly: users who are neither the owner nor in the group must be
  // able to run the program too.
  const fs::perms executable = fs::status(*prefix / "bin/zembo").permissions();
  EXPECT_NE(executable & fs::perms::others_exec, fs::perms::none);
}

TEST_F(Installed, TheDesktopEntryIsValidAndNamesTheProgram) {
  const CommandResult validated = run_command({"desktop-file-validate", entry().string()});
  EXPECT_EQ(validated.exit_code, 0) << validated.output;
  EXPECT_EQ(validated.output, "") << "hints and warnings count too";

  const config::ApplicationConfig config = config::application_config({});
  using Keys = std::vector<std::pair<std::string, std::string>>;
  // Comparing the whole list in order means that an extra, missing, repeated or moved key fails,
  // not just a wrong value. The comment is taken from the configuration, the other values are
  // spelled out.
  EXPECT_EQ(entry_keys(entry()), (Keys{
                                     {"Type", "Application"},
                                     {"Name", "Zembo"},
                                     {"Comment", std::string(config.package.description)},
                                     {"Exec", "zembo"},
                                     {"Icon", "com.dunmo.zembo"},
                                     {"Categories", "Utility;"},
                                     {"StartupNotify", "false"},
                                 }));
  // entry_keys drops this line because it has no '=', so it is checked on its own.
  EXPECT_EQ(app::testing::read_lines(entry()).front(), "[Desktop Entry]");
}

TEST_F(Installed, EachIconIsAPngOfItsSizeShowingTheWindowIcon) {
  for (int size : {32, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const fs::path file = *prefix / "share/icons/hicolor" / name / "apps/com.dunmo.zembo.png";
    const auto header = png_size(file);
    ASSERT_TRUE(header) << file << " is not a PNG";
    EXPECT_EQ(header->width, static_cast<std::uint32_t>(size)) << file;
    EXPECT_EQ(header->height, static_cast<std::uint32_t>(size)) << file;
    EXPECT_EQ(header->colour_type, 6) << file << " is not RGBA";
  }

  // The smallest is the very icon every window carries.
  GError* error = nullptr;
  GdkPixbuf* small =
      gdk_pixbuf_new_from_file((*prefix / "share/icons/hicolor/32x32/apps/com.dunmo.zembo.png").c_str(), &error);
  ASSERT_NE(small, nullptr) << error->message;
  const config::WindowIcon icon = config::draw_window_icon();
  // Rows of 32 pixels at 4 bytes take 128 bytes; with no padding between them the image is one
  // unbroken run that can be compared in a single pass.
  ASSERT_EQ(gdk_pixbuf_get_rowstride(small), 32 * 4);
  const guint8* pixels = gdk_pixbuf_read_pixels(small);
  // The length of `icon.rgba` decides how many bytes are compared.
  EXPECT_TRUE(std::equal(icon.rgba.begin(), icon.rgba.end(), pixels));
  g_object_unref(small);
}

// Runs the installed program from first start to exit: the panel must appear, the autostart entry
// must name this very executable, and SIGTERM must lead to exit code 0.
TEST_F(Installed, TheInstalledProgramShowsItsPanelAndStartsAtSignInFromWhereItIs) {
  const app::testing::PrivateFolders folders = app::testing::PrivateFolders::create("installed");
  const fs::path executable = *prefix / "bin/zembo";
  app::testing::ZemboProcess zembo = app::testing::ZemboProcess::start(executable.string(), folders, {});
  app::testing::DesktopSession desktop;
  const auto panel = desktop.wait_for(
      [](const app::testing::ScreenWindow& window) {
        return window.viewable && window.instance_name == "zembo" && window.title == "Zembo";
      },
      60s);
  ASSERT_TRUE(panel) << zembo.error_output();
  std::this_thread::sleep_for(1500ms);  // the page draws a moment after the window shows
  app::testing::screenshot(fs::path(ZEMBO_SCREENSHOT_DIR) / "zembo-installed-quick-panel.png");

  // Starting at sign-in is on by default, so the first start writes its entry.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Polls because the entry may be written after the panel shows. The loop also ends at the
  // deadline without a failure of its own; the check of the Exec line below decides.
  while (!fs::exists(folders.autostart_entry()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  const std::string autostart = app::testing::read_file(folders.autostart_entry());
  // The line breaks around the text make it match a whole line, and the path must be quoted and
  // free of symbolic links, as fs::canonical gives it.
  EXPECT_NE(autostart.find("\nExec=\"" + fs::canonical(executable).string() + "\" --autostart\n"), std::string::npos)
      << autostart;

  zembo.signal(SIGTERM);
  EXPECT_EQ(zembo.wait_exit(30s), 0) << zembo.error_output();
  // After a failure the private folders stay on disk with whatever the program wrote there.
  if (!HasFailure()) fs::remove_all(folders.root);
}

}  // namespace
}  // namespace zembo
