/*
 * Tries the folder lookup and the ownership and mode checks on real files in a temporary directory
 * that each test makes and removes. The first two tests give `web_extension_folder` made-up
 * executable paths, as only the module has to exist. The others change modes, owners and links
 * under the root and compare the answer, or the path at the start of the refusal, with what they
 * planted.
 */
#include "src/platform/gtk/web_extension_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "src/platform/gtk/web_extension/page_events_message.h"

namespace zembo::platform {
namespace {

namespace fs = std::filesystem;

class WebExtensionFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zembo-extension-folder-XXXXXX").string();
    // `mkdtemp` writes the final name over the X's, so it needs the string's own mutable buffer.
    root_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(root_); }

  // The module at `folder` under the root, as a build or an install leaves
  // it; answers the folder.
  fs::path place_module(const fs::path& folder) {
    fs::create_directories(root_ / folder);
    // The mode is set outright because the umask decides what a new file gets: 002 would leave
    // 0664, which the check refuses as writable by others.
    std::ofstream(root_ / folder / page_events_extension_file) << "module";
    ::chmod((root_ / folder / page_events_extension_file).c_str(), 0644);
    return root_ / folder;
  }

  fs::path root_;
};

TEST_F(WebExtensionFolder, TheBuildTreesOwnForItsProgramsThePrefixsOwnForAnInstalledOne) {
  const fs::path installed = place_module("usr/lib/zembo/web-extensions");
  const fs::path built = place_module("build/release/lib/zembo/web-extensions");
  const fs::path build_tree = root_ / "build/release";
  struct Case {
    fs::path executable;
    fs::path folder;
  };
  // The first path matches by its "bin" folder, the others by lying inside the build tree at
  // whatever depth.
  const Case cases[] = {
      {root_ / "usr/bin/zembo", installed},
      {root_ / "build/release/src/zembo", built},
      {root_ / "build/release/src/app/zembo_desktop_test", built},
      {root_ / "build/release/src/platform/gtk/zembo_gtk_host_test", built},
  };
  for (const Case& c : cases) {
    const auto found = web_extension_folder(c.executable, build_tree);
    ASSERT_TRUE(found) << c.executable;
    EXPECT_EQ(*found, c.folder) << c.executable;
  }
}

TEST_F(WebExtensionFolder, NoneAnywhereElseNotEvenFolderAboveTheProgram) {
  const fs::path build_tree = root_ / "build/release";
  fs::create_directories(build_tree);
  // Planted by another user where the old lookup, up to three folders above
  // the program, found it.
  const fs::path planted = place_module("lib/zembo/web-extensions");
  ::chmod(planted.c_str(), 0777);
  // An empty folder of the right name does not count either.
  fs::create_directories(root_ / "opt/lib/zembo/web-extensions");
  // The first two have no "bin" parent, "opt" has the folder but no module, the build tree has no
  // module yet, and a bare "zembo" has no parent folder to go by.
  for (const fs::path& executable : {root_ / "a/b/zembo", root_ / "a/zembo", root_ / "opt/bin/zembo",
                                     root_ / "build/release/src/zembo", fs::path("zembo")}) {
    EXPECT_FALSE(web_extension_folder(executable, build_tree)) << executable;
  }
  // Without a build tree compiled in, a program in it is just a program.
  place_module("build/release/lib/zembo/web-extensions");
  EXPECT_FALSE(web_extension_folder(build_tree / "src/zembo", ""));
}

TEST_F(WebExtensionFolder, UsedOnlyWhenRootAndTheUserAloneCanChangeWhatItLoads) {
  const uid_t user = ::geteuid();
  const fs::path folder = root_ / "prefix/lib/zembo/web-extensions";
  const fs::path module = folder / page_events_extension_file;
  struct Case {
    const char* what;
    std::function<bool()> plant;  // false where this user cannot plant it
    fs::path named;  // in the refusal; none when the folder may be used
  };
  const Case cases[] = {
      {"as installed", [] { return true; }, {}},
      {"a folder of mode 0777", [&] { return ::chmod(folder.c_str(), 0777) == 0; }, folder},
      {"a folder its group can write", [&] { return ::chmod(folder.c_str(), 0775) == 0; }, folder},
      {"a module others can write", [&] { return ::chmod(module.c_str(), 0666) == 0; }, module},
      {"a folder above of mode 0777", [&] { return ::chmod((root_ / "prefix").c_str(), 0777) == 0; }, root_ / "prefix"},
      {"a folder above of mode 1777, as /tmp", [&] { return ::chmod((root_ / "prefix").c_str(), 01777) == 0; }, {}},
      {"a planted module of another user",
       [&] {
         // Giving a file away takes privileges, so for an ordinary user `chown` fails and the case
         // is skipped.
         std::ofstream(folder / "planted.so") << "planted";
         return ::chown((folder / "planted.so").c_str(), 65534, 65534) == 0;  // as root
       },
       folder / "planted.so"},
      {"a link to a module elsewhere",
       [&] {
         // The target does not exist and need not: the check refuses the link itself.
         fs::create_symlink(root_ / "elsewhere.so", folder / "link.so");
         return true;
       },
       folder / "link.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts afresh, so a mode or file planted by the case before cannot cause this one's refusal.
    fs::remove_all(root_ / "prefix");
    place_module("prefix/lib/zembo/web-extensions");
    if (!c.plant()) continue;
    const auto trusted = trusted_web_extension_folder(folder, user);
    if (c.named.empty()) {
      // The answer is the resolved path, so this equality needs a temporary directory reached
      // without links.
      EXPECT_EQ(trusted, folder);
    } else {
      ASSERT_FALSE(trusted);
      // The space after the path is compared too; otherwise a refusal of "prefix/lib" would pass
      // for one of "prefix".
      EXPECT_EQ(trusted.error().substr(0, c.named.string().size() + 1), c.named.string() + " ") << trusted.error();
    }
  }
}

TEST_F(WebExtensionFolder, TheProgramRefusesAPlantedFolderAndSaysWhy) {
  const fs::path planted = place_module("lib/zembo/web-extensions");
  ::chmod(planted.c_str(), 0777);
  // This setting outlasts the test, but the functions the other tests call do not read it.
  use_web_extension_folder_for_testing(planted);
  const OwnWebExtensionFolder refused = own_web_extension_folder();
  EXPECT_FALSE(refused.folder);
  EXPECT_EQ(refused.refusal, planted.string() + " is writable by others");

  ::chmod(planted.c_str(), 0755);
  // Nothing is remembered between calls: the same folder passes once its mode is 0755.
  const OwnWebExtensionFolder used = own_web_extension_folder();
  EXPECT_EQ(used.folder, planted);
  EXPECT_EQ(used.refusal, "");
}

// A folder reached through a link is checked, and used, where it really is.
TEST_F(WebExtensionFolder, CheckedAndUsedWhereItReallyIs) {
  const fs::path real = place_module("real/lib/zembo/web-extensions");
  fs::create_directories(root_ / "prefix/lib/zembo");
  fs::create_directory_symlink(real, root_ / "prefix/lib/zembo/web-extensions");
  EXPECT_EQ(trusted_web_extension_folder(root_ / "prefix/lib/zembo/web-extensions", ::geteuid()), real);
  ::chmod((root_ / "real").c_str(), 0777);
  // The path asked for is unchanged; only a folder above the link's target was opened up, and it
  // is the one named.
  const auto refused = trusted_web_extension_folder(root_ / "prefix/lib/zembo/web-extensions", ::geteuid());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (root_ / "real").string() + " is writable by others");
}

}  // namespace
}  // namespace zembo::platform
