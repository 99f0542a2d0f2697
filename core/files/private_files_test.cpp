/*
 * Checks the permission bits on real folders and files, both when the program creates them and
 * when restrict_to_owner narrows existing ones. The fixture sets the umask to 022 for the length
 * of a test, so results do not depend on the session that runs it. Starting modes are set with
 * chmod, which ignores the umask, and results are read with mode_of, which does not follow links.
 */
#include "core/files/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/files/file_io.h"
#include "core/protect/scratch_folder_for_tests.h"

namespace zembo {
namespace {

namespace fs = std::filesystem;

// The usual umask of a desktop session, which leaves new files readable by
// everyone unless the program says otherwise.
class Umask022 {
 public:
  // umask hands back the old mask only while setting a new one, so it is stored here for the
  // destructor. The mask belongs to the whole process, not to this object.
  Umask022() : old_(::umask(022)) {}
  ~Umask022() { ::umask(old_); }
  Umask022(const Umask022&) = delete;
  Umask022& operator=(const Umask022&) = delete;

 private:
  mode_t old_;
};

// The mask drops the file type bits and keeps permission, set-id and sticky bits: 0100644 becomes
// 0644.
mode_t mode_of(const fs::path& path) {
  struct stat status{};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Creating the file cannot give 0666 under umask 022, so chmod sets the exact mode afterwards. A
// failed ASSERT leaves only this helper; the calling test goes on.
void write_with_mode(const fs::path& file, mode_t mode) {
  std::ofstream(file) << "x";
  ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

class PrivateFilesTest : public ::testing::Test {
 protected:
  // Declared before scratch_, so the mask is in force before the scratch folder object is built
  // and until after it is destroyed.
  Umask022 umask_;
  testing::ScratchFolder scratch_;
};

TEST_F(PrivateFilesTest, NewFoldersAndFilesAreTheUsersAlone) {
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
  const fs::path deep = scratch_ / "Zembo";
  // An error_code is true on failure, hence ASSERT_FALSE for success; append_with_one_write
  // returns an expected, which is true on success.
  ASSERT_FALSE(create_private_folders(deep / "logs"));
  EXPECT_EQ(mode_of(deep), 0700u);
  EXPECT_EQ(mode_of(deep / "logs"), 0700u);
  EXPECT_EQ(mode_of(scratch_.path()), 0755u) << "an existing parent is left as it is";
  EXPECT_FALSE(create_private_folders(deep / "logs")) << "existing folders are fine";

  ASSERT_FALSE(write_file_synced(deep / "settings.json", "{}"));
  ASSERT_TRUE(append_with_one_write(deep / "logs" / "zembo.log", "line\n"));
  ASSERT_FALSE(copy_file_synced(deep / "settings.json", deep / "settings.prev.json"));
  ASSERT_FALSE(create_private_file(deep / "activity.db"));
  for (const char* name : {"settings.json", "logs/zembo.log", "settings.prev.json", "activity.db"}) {
    EXPECT_EQ(mode_of(deep / name), 0600u) << name;
  }

  write_with_mode(scratch_ / "file", 0644);
  // mkdir on "file" gives EEXIST and is passed over; mkdir on "file/below" gives ENOTDIR, which is
  // returned because no directory exists there.
  EXPECT_EQ(create_private_folders(scratch_ / "file" / "below"), std::errc::not_a_directory);
}

TEST_F(PrivateFilesTest, NarrowingReachesEverythingOwnedBelowButFollowsNoLink) {
  const fs::path data = scratch_ / "Zembo";
  fs::create_directories(data / "logs");
  fs::create_directories(scratch_ / "elsewhere");
  ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
  ASSERT_EQ(::chmod((data / "logs").c_str(), 0775), 0);
  write_with_mode(data / "settings.json", 0644);
  write_with_mode(data / "logs" / "events-2026-03-15.jsonl", 0666);
  write_with_mode(data / "activity.db-journal", 0604);
  write_with_mode(scratch_ / "elsewhere" / "target.txt", 0644);
  ASSERT_EQ(::chmod((scratch_ / "elsewhere").c_str(), 0755), 0);
  fs::create_symlink(scratch_ / "elsewhere" / "target.txt", data / "link.json");
  fs::create_directory_symlink(scratch_ / "elsewhere", data / "linked-folder");

  restrict_to_owner(data);

  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / "logs"), 0700u);
  EXPECT_EQ(mode_of(data / "settings.json"), 0600u);
  EXPECT_EQ(mode_of(data / "logs" / "events-2026-03-15.jsonl"), 0600u);
  EXPECT_EQ(mode_of(data / "activity.db-journal"), 0600u);
  EXPECT_EQ(mode_of(scratch_ / "elsewhere" / "target.txt"), 0644u) << "a link's target is not the program's";
  EXPECT_EQ(mode_of(scratch_ / "elsewhere"), 0755u);

  // A data folder that is itself a link (moved to another disk) is followed.
  fs::create_symlink(data, scratch_ / "Zembo-link");
  // Widened again because the first call already left it at 0600; otherwise the check would pass
  // even if the link were not followed.
  write_with_mode(data / "settings.json", 0644);
  restrict_to_owner(scratch_ / "Zembo-link");
  EXPECT_EQ(mode_of(data / "settings.json"), 0600u);
}

}  // namespace
}  // namespace zembo
