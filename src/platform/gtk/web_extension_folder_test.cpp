#include "src/platform/gtk/web_extension_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "src/platform/gtk/web_extension/page_events_message.h"

namespace zembo::platform {
namespace {

namespace fs = std::filesystem;

class WebExtensionFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zembo-extension-folder-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(root_); }

  // The extension file at `folder` under the root; answers the folder.
  fs::path place_extension(const fs::path& folder) {
    fs::create_directories(root_ / folder);
    std::ofstream(root_ / folder / page_events_extension_file) << "module";
    return root_ / folder;
  }

  fs::path root_;
};

TEST_F(WebExtensionFolder, FoundBesideTheInstalledProgramAndFromEveryProgramOfTheBuildTree) {
  const fs::path installed = place_extension("usr/lib/zembo/web-extensions");
  const fs::path built = place_extension("build/release/lib/zembo/web-extensions");
  struct Case {
    fs::path executable;
    fs::path folder;
  };
  const Case cases[] = {
      {root_ / "usr/bin/zembo", installed},
      {root_ / "build/release/src/zembo", built},
      {root_ / "build/release/src/app/zembo_desktop_test", built},
      {root_ / "build/release/src/platform/gtk/zembo_gtk_host_test", built},
  };
  for (const Case& c : cases) {
    const auto found = web_extension_folder(c.executable);
    ASSERT_TRUE(found) << c.executable;
    EXPECT_EQ(*found, c.folder) << c.executable;
  }
}

TEST_F(WebExtensionFolder, NoneWhenTheFileIsMissingOrFurtherUpThanTheBuildTreeReaches) {
  // A folder without the module does not count.
  fs::create_directories(root_ / "opt/lib/zembo/web-extensions");
  EXPECT_FALSE(web_extension_folder(root_ / "opt/bin/zembo"));
  // A copy further up must not stand in for a deep program's own.
  place_extension("lib/zembo/web-extensions");
  EXPECT_FALSE(web_extension_folder(root_ / "a/b/c/d/zembo"));
  EXPECT_TRUE(web_extension_folder(root_ / "a/b/c/zembo"));
  EXPECT_FALSE(web_extension_folder("zembo"));
}

}  // namespace
}  // namespace zembo::platform
