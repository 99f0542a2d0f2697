#include "src/platform/x11/installed_desktop_entries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zembo::platform::x11 {
namespace {

namespace fs = std::filesystem;

// A private set of XDG data folders and programs, in place before anything
// in the process reads the desktop entries (the system library reads the
// folders once).
class InstalledEntriesEnvironment : public ::testing::Environment {
 public:
  static inline fs::path root;

  void SetUp() override {
    root = fs::temp_directory_path() / ("zembo-desktop-entries-" + std::to_string(::getpid()));
    fs::create_directories(root / "bin");
    fs::create_directories(root / "lib");
    program(root / "bin" / "zembo-test-editor");
    program(root / "bin" / "zembo-test-viewer");
    program(root / "lib" / "real-image");
    fs::create_symlink(root / "lib" / "real-image", root / "bin" / "zembo-test-linked");

    const fs::path user = root / "user" / "applications";
    const fs::path system = root / "system" / "applications";
    entry(user / "editor.desktop", "Name=Editor\nName[de]=Bearbeiter\nExec=\"zembo-test-editor\" --new-window %U\n");
    entry(user / "hidden-editor.desktop", "Name=Hidden Editor\nExec=zembo-test-editor\nHidden=true\n");
    entry(system / "viewer.desktop", "Name=Old Viewer\nExec=zembo-test-viewer\n");
    entry(user / "viewer.desktop", "Name=Viewer\nExec=zembo-test-viewer %f\n");
    entry(user / "missing.desktop", "Name=Missing\nExec=zembo-test-not-installed\n");
    entry(user / "linked.desktop", "Name=Linked\nExec=zembo-test-linked\n");
    entry(system / "helper.desktop", "Name=Viewer Helper\nExec=zembo-test-viewer --helper\nNoDisplay=true\n");

    ::setenv("XDG_DATA_HOME", (root / "user").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", ((root / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  }

  void TearDown() override { fs::remove_all(root); }

 private:
  static void program(const fs::path& file) {
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, fs::perms::owner_all);
  }

  static void entry(const fs::path& file, const std::string& body) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[Desktop Entry]\nType=Application\n" << body;
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new InstalledEntriesEnvironment);

TEST(InstalledDesktopEntriesTest, IndexesTheEntriesOfTheUserAndTheSystem) {
  const DesktopEntryIndex index(load_installed_desktop_entries());
  const fs::path bin = InstalledEntriesEnvironment::root / "bin";

  // The unlocalised name; the hidden entry for the same program is not installed.
  EXPECT_EQ(index.name_for((bin / "zembo-test-editor").string()), "Editor");
  // The user's own entry replaces the system's of the same id; the helper
  // entry does not make the program ambiguous.
  EXPECT_EQ(index.name_for("/anywhere/zembo-test-viewer"), "Viewer");
  // A launcher link finds the image it points to.
  EXPECT_EQ(index.name_for((InstalledEntriesEnvironment::root / "lib" / "real-image").string()), "Linked");
  EXPECT_EQ(index.name_for("/usr/bin/zembo-test-not-installed"), std::nullopt);
}

}  // namespace
}  // namespace zembo::platform::x11
