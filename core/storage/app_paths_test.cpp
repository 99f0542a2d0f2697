/*
 * Checks where the data folder ends up and what happens when it cannot be made. The tests set
 * environment variables for their own scope and call the real code, so discovery works on real
 * folders below the test folder base_. The failure tests also list what lies below base_, to show
 * that a failed discovery leaves nothing behind. The permission test runs discovery in a forked
 * child that gives up root first.
 */
#include "core/storage/app_paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/storage/storage_test_folder.h"

namespace zembo {
namespace {

using testing::entries_below;
using testing::ScopedEnv;
using testing::StorageTest;

TEST_F(StorageTest, DiscoverComputesEveryPathUnderZemboAndCreatesTheFoldersWithTheirParents) {
  const auto base = base_ / "deep" / "er";
  ScopedEnv env("LOCALAPPDATA", base.c_str());
  auto paths = AppPaths::discover();
  ASSERT_TRUE(paths.has_value()) << paths.error().display_text();
  const auto dir = base / "Zembo";
  EXPECT_EQ(paths->data_dir, dir);
  EXPECT_EQ(paths->settings_file, dir / "settings.json");
  EXPECT_EQ(paths->settings_backup, dir / "settings.prev.json");
  EXPECT_EQ(paths->state_file, dir / "state.json");
  EXPECT_EQ(paths->state_backup, dir / "state.prev.json");
  EXPECT_EQ(paths->logs_dir, dir / "logs");
  EXPECT_EQ(paths->activity_db, dir / "activity.db");
  EXPECT_EQ(paths->exports_dir, dir / "exports");
  // A trailing slash marks a folder. The list holds no file, so the paths of settings, state and
  // activity are only computed.
  EXPECT_EQ(entries_below(base_), (std::vector<std::string>{"deep/", "deep/er/", "deep/er/Zembo/",
                                                            "deep/er/Zembo/exports/", "deep/er/Zembo/logs/"}));
  // Folders that exist already are fine.
  EXPECT_TRUE(AppPaths::discover().has_value());
}

struct BaseCase {
  const char* name;
  const char* local_app_data;
  const char* xdg_data_home;
  const char* home;
  const char* expected;
};

// local_app_data_base only computes a path, so the folders named here need not exist.
TEST(LocalAppDataBase, FollowsLocalAppDataThenXdgDataHomeThenHome) {
  const BaseCase cases[] = {
      {"LOCALAPPDATA wins", "/srv/lad", "/xdg", "/home/u", "/srv/lad"},
      {"XDG_DATA_HOME when LOCALAPPDATA unset", nullptr, "/xdg", "/home/u", "/xdg"},
      {"empty LOCALAPPDATA counts as unset", "", "/xdg", "/home/u", "/xdg"},
      {"relative XDG_DATA_HOME is ignored", nullptr, "rel/xdg", "/home/u", "/home/u/.local/share"},
      {"empty XDG_DATA_HOME is ignored", nullptr, "", "/home/u", "/home/u/.local/share"},
      {"home when neither is set", nullptr, nullptr, "/home/u", "/home/u/.local/share"},
  };
  for (const auto& c : cases) {
    ScopedEnv lad("LOCALAPPDATA", c.local_app_data);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    ScopedEnv home("HOME", c.home);
    auto base = local_app_data_base();
    ASSERT_TRUE(base.has_value()) << c.name;
    EXPECT_EQ(*base, std::filesystem::path(c.expected)) << c.name;
  }
}

TEST(LocalAppDataBase, WithoutHomeAsksTheUserDatabase) {
  ScopedEnv lad("LOCALAPPDATA", nullptr);
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  // The expected folder comes from the account that runs the test, so no fixed home is assumed.
  const passwd* entry = ::getpwuid(::geteuid());  // this test runs on one thread
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(local_app_data_base(), std::filesystem::path(entry->pw_dir) / ".local" / "share");
}

TEST_F(StorageTest, DiscoverDoesNotNeedTheWorkingDirectoryWhileLocalAppDataIsSet) {
  const auto old = std::filesystem::current_path();
  const auto gone = base_ / "gone";
  // Removing the folder while it is the working directory makes current_path() fail, so discovery
  // would fail too if it asked for it.
  std::filesystem::create_directory(gone);
  std::filesystem::current_path(gone);
  std::filesystem::remove(gone);
  auto paths = AppPaths::discover();
  // Goes back before the assertions, since a failing ASSERT returns at once and would leave later
  // tests in a removed folder.
  std::filesystem::current_path(old);
  ASSERT_TRUE(paths.has_value()) << paths.error().display_text();
  EXPECT_EQ(paths->data_dir, base_ / "Zembo");
}

TEST_F(StorageTest, DataFolderThatCannotBeCreatedIsAnIoErrorAndTouchesNothingElse) {
  struct Case {
    const char* name;
    std::filesystem::path blocker;  // a file where a folder is needed
    std::filesystem::path base;
  };
  // Each blocker is a plain file at a place where a folder is needed: at Zembo itself, at the
  // base, or at the base's parent.
  const Case cases[] = {
      {"a file named Zembo", base_ / "Zembo", base_},
      {"LOCALAPPDATA is a file", base_ / "base-file", base_ / "base-file"},
      {"a file where a parent should be", base_ / "parent", base_ / "parent" / "child"},
  };
  for (const auto& c : cases) {
    testing::write_text(c.blocker, "keep me");
    ScopedEnv env("LOCALAPPDATA", c.base.c_str());
    auto paths = AppPaths::discover();
    ASSERT_FALSE(paths.has_value()) << c.name;
    EXPECT_TRUE(paths.error().is<StorageError::Io>()) << c.name;
    EXPECT_TRUE(paths.error().display_text().starts_with("I/O error: "))
        << c.name << ": " << paths.error().display_text();
    EXPECT_TRUE(paths.error().display_text().ends_with(")")) << paths.error().display_text();
    EXPECT_EQ(testing::read_text(c.blocker), "keep me") << c.name;
    EXPECT_EQ(entries_below(base_), std::vector<std::string>{c.blocker.filename().string()}) << c.name;
    // The next case expects to find only its own blocker below base_.
    std::filesystem::remove(c.blocker);
  }
}

// Runs discovery in a child process that, when the tests run as root, first
// drops to an unprivileged user (root ignores folder permissions). Gives the
// error text, or "" when discovery succeeded.
std::string discover_text_without_privileges() {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    constexpr uid_t kNobody = 65534;
    // The group goes first: once the user is dropped, the process no longer has the right to
    // change its group. Exit code 2 reports a failed drop, and 3 further down an incomplete write.
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    auto paths = AppPaths::discover();
    const std::string text = paths ? "" : paths.error().display_text();
    const bool written = ::write(pipe_fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[256];
  // Reading ends when the last write end closes, which is why the parent closes its own copy
  // first. The pipe is emptied before waiting, so a child with a long text cannot block on a full
  // pipe while the parent waits for it.
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return text;
}

TEST_F(StorageTest, DataFolderWithoutPermissionIsAnIoErrorAndCreatesNothing) {
  using std::filesystem::perms;
  const auto locked = base_ / "locked";
  std::filesystem::create_directory(locked);
  // Others must be able to pass through base_, or the unprivileged child would be refused there
  // and the test would show nothing about locked.
  std::filesystem::permissions(base_, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                          perms::others_exec);
  // Nobody gets write permission, the owner included, because in a run without root the child is
  // still the folder's owner.
  std::filesystem::permissions(locked, perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                                           perms::others_read | perms::others_exec);
  ScopedEnv env("LOCALAPPDATA", locked.c_str());
  EXPECT_EQ(discover_text_without_privileges(), "I/O error: Permission denied (os error 13)");
  EXPECT_EQ(entries_below(base_), std::vector<std::string>{"locked/"});
}

}  // namespace
}  // namespace zembo
