// Kills a child that saves settings and state in a loop at random moments and
// checks that what loads afterwards is always the last or the previous saved
// content, read from the main file: never the defaults, never a corrupt file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <thread>

#include "core/storage/storage.h"
#include "core/storage/storage_test_folder.h"

extern char** environ;

namespace zembo {
namespace {

struct Child {
  pid_t pid = -1;
  int reports = -1;  // read end of the child's standard output
};

// Starts the writer with its standard output tied to a pipe. The caller owns the result: it must
// reap `pid` and close `reports`.
Child spawn_writer(std::int64_t first_round) {
  int pipe_fds[2];
  // Both ends close in the child on exec, while the copy made by dup2 does not carry the flag and
  // stays open as its standard output. With the parent's write end closed below, the writer's
  // death shows up as end of data.
  EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  const std::string round = std::to_string(first_round);
  char* argv[] = {const_cast<char*>(ZEMBO_CRASH_WRITER), const_cast<char*>(round.c_str()), nullptr};
  Child child;
  EXPECT_EQ(::posix_spawn(&child.pid, ZEMBO_CRASH_WRITER, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  child.reports = pipe_fds[0];
  return child;
}

// Reads whole 8-byte reports; gives the last one, or nothing on end of data
// or timeout. `wait_ms` < 0 waits for the first report only as long as needed.
std::optional<std::int64_t> read_reports(int fd, int wait_ms, bool drain) {
  std::optional<std::int64_t> last;
  std::int64_t value = 0;
  // A report may arrive in pieces, so bytes gather in `value` until all 8 are there; an unfinished
  // report at the end is dropped.
  std::size_t have = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, drain ? wait_ms : (last ? 0 : wait_ms));
    if (ready <= 0) return last;
    const ssize_t got = ::read(fd, reinterpret_cast<char*>(&value) + have, sizeof value - have);
    if (got <= 0) return last;
    have += static_cast<std::size_t>(got);
    if (have == sizeof value) {
      last = value;
      have = 0;
      if (!drain) return last;
    }
  }
}

class StorageCrashTest : public testing::StorageTest {};

TEST_F(StorageCrashTest, SavesKilledAtRandomMomentsLeaveTheLastOrPreviousContent) {
  constexpr int kKills = 200;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_us(0, 4000);
  SCOPED_TRACE("seed " + std::to_string(seed));

  std::int64_t next_round = 1;
  for (int kill = 0; kill < kKills; ++kill) {
    Child child = spawn_writer(next_round);
    ASSERT_GT(child.pid, 0);
    // Waits up to 20 seconds, because the checks below need one complete round on disk before the
    // kill.
    const auto first = read_reports(child.reports, 20000, false);
    ASSERT_TRUE(first.has_value()) << "the writer saved nothing";
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own with " << status;
    // Drained only after waitpid, when no further report can arrive. If the pipe is empty, the
    // first report is still the latest.
    const std::int64_t reported = read_reports(child.reports, 0, true).value_or(*first);
    ::close(child.reports);

    Storage storage(AppPaths::within(data_dir()), std::make_shared<SystemWallClock>());
    auto settings = storage.load_settings();
    ASSERT_TRUE(settings.has_value()) << settings.error().display_text();
    ASSERT_FALSE(settings->main_file_set_aside) << "kill " << kill;
    ASSERT_EQ(settings->record.activity.excluded_apps.size(), 1u) << "kill " << kill << ": defaults loaded";
    const std::string loaded = settings->record.activity.excluded_apps[0];
    // Each round saves settings, then state, then reports. After report 7 a kill may leave
    // settings of round 8 beside state of round 7, or both of round 8 if only the report was
    // missing; round 9 cannot have begun.
    ASSERT_TRUE(loaded == "round-" + std::to_string(reported) || loaded == "round-" + std::to_string(reported + 1))
        << "kill " << kill << ": loaded " << loaded << " after round " << reported;

    auto state = storage.load_state();
    ASSERT_TRUE(state.has_value()) << state.error().display_text();
    ASSERT_FALSE(state->main_file_set_aside) << "kill " << kill;
    ASSERT_TRUE(state->record.timers.contains("blink")) << "kill " << kill << ": default state loaded";
    const double elapsed = state->record.timers.at("blink").active_elapsed_secs;
    ASSERT_TRUE(elapsed == static_cast<double>(reported) || elapsed == static_cast<double>(reported + 1))
        << "kill " << kill << ": loaded state of round " << elapsed << " after round " << reported;
    // Skips the round that may be on disk unreported: after report 7 the next writer starts at 9,
    // so leftover content of round 8 cannot pass for its work.
    next_round = reported + 2;
  }
  // Looked at once at the end, since a file set aside after any of the kills would still be lying
  // here.
  for (const auto& name : testing::entries_below(data_dir())) {
    EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace zembo
