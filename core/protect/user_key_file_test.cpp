/*
 * Checks where the key file lives, how it is created and which files are refused, using real files
 * in scratch folders. Most refusal tests start from a valid key file and change one property, so
 * that the check under test is the one that answers. The path tests change environment variables
 * for their own duration.
 */
#include "core/protect/user_key_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/protect/scratch_folder_for_tests.h"
#include "core/storage/storage_test_folder.h"

namespace zembo::protect {
namespace {

namespace fs = std::filesystem;
using zembo::testing::ScopedConfigHome;
using zembo::testing::ScratchFolder;

// The mask drops the file type bits. If stat fails, the zeroed status gives mode 0, which the
// callers' comparisons reject too.
mode_t mode_of(const fs::path& path) {
  struct stat status{};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(UserKeyFile, LivesUnderTheConfigHome) {
  ScratchFolder folder;
  ScopedConfigHome home(folder.path());
  EXPECT_EQ(user_key_file_path(), folder.path() / "Zembo" / "user-data.key");
}

// With neither variable usable, user_key_file_path reaches its last source, the user database.
TEST(UserKeyFile, WithoutConfigOrHomeFolderLivesUnderTheUserDatabasesHome) {
  zembo::testing::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  zembo::testing::ScopedEnv home("HOME", nullptr);
  const passwd* entry = ::getpwuid(::geteuid());  // this test runs on one thread
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(user_key_file_path(), fs::path(entry->pw_dir) / ".config" / "Zembo" / "user-data.key");
}

TEST(UserKeyFile, IsMadeOncePrivateAndThenReused) {
  ScratchFolder folder;
  // Both config and Zembo are missing, so creation has to make two folder levels.
  const fs::path key_file = folder / "config/Zembo/user-data.key";
  const auto made = load_or_create_user_key(key_file);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(mode_of(key_file), 0600u);
  EXPECT_EQ(mode_of(key_file.parent_path()), 0700u);
  EXPECT_EQ(fs::file_size(key_file), 32u);
  // Equal keys show that the second call read the file; a newly generated key would differ.
  EXPECT_EQ(load_or_create_user_key(key_file), made);
  EXPECT_EQ(load_user_key(key_file), made);
  EXPECT_EQ(std::distance(fs::directory_iterator(key_file.parent_path()), fs::directory_iterator()), 1)
      << "no temporary file is left behind";
}

TEST(UserKeyFile, RefusesAFileOthersCouldReadOrChange) {
  ScratchFolder folder;
  const fs::path key_file = folder / "user-data.key";
  ASSERT_TRUE(load_or_create_user_key(key_file));
  // Each mode adds one bit outside the owner's: 0640 adds 040 and 0602 adds 02. The execute bit in
  // 0610 is refused as well.
  for (const mode_t mode : {0640, 0604, 0620, 0602, 0610}) {
    ASSERT_EQ(::chmod(key_file.c_str(), mode), 0);
    const auto loaded = load_or_create_user_key(key_file);
    ASSERT_FALSE(loaded) << std::oct << mode;
    EXPECT_NE(loaded.error().find("open to other users"), std::string::npos) << loaded.error();
  }
  ASSERT_EQ(::chmod(key_file.c_str(), 0600), 0);
  // Loading works again once the mode is restored, so the refusals did not remove or damage the
  // file.
  EXPECT_TRUE(load_user_key(key_file));
}

TEST(UserKeyFile, RefusesAFileOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  ScratchFolder folder;
  const fs::path key_file = folder / "user-data.key";
  ASSERT_TRUE(load_or_create_user_key(key_file));
  // Root can still open the file after this, so the owner check has to refuse it, not a failed
  // open.
  ASSERT_EQ(::chown(key_file.c_str(), 65534, 65534), 0);
  const auto loaded = load_or_create_user_key(key_file);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().find("owned by another user"), std::string::npos) << loaded.error();
}

TEST(UserKeyFile, RefusesWrongSizesLinksAndMissingFiles) {
  ScratchFolder folder;
  const fs::path short_key = folder / "short.key";
  // The temporary stream closes at the end of this statement, so all nine characters are in the
  // file. The mode set next lets loading get as far as the size check.
  std::ofstream(short_key) << "too short";
  ::chmod(short_key.c_str(), 0600);
  EXPECT_FALSE(load_or_create_user_key(short_key));

  const fs::path real = folder / "real.key";
  ASSERT_TRUE(load_or_create_user_key(real));
  const fs::path link = folder / "link.key";
  // The target is a valid key file, which leaves the link as the reason for refusal.
  fs::create_symlink(real, link);
  EXPECT_FALSE(load_or_create_user_key(link)) << "a key is never read through a link";

  EXPECT_FALSE(load_user_key(folder / "missing.key"));
  EXPECT_FALSE(fs::exists(folder / "missing.key"));
}

}  // namespace
}  // namespace zembo::protect
