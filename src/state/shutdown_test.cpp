/*
 * Runs `shutdown` on a real state and judges it by what it leaves behind: journal kinds, log
 * lines, the state file and the activity store. The first tests cover the normal stop, the next
 * ones a step that fails, and the last two a pass still open when the stop begins, once ending in
 * time and once not.
 */
#include "src/state/shutdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "core/activity/sqlite_connection.h"
#include "src/state/testing/state_fixture.h"

namespace zembo::state {
namespace {

using testing::StateFixture;

// Counts lines that contain the text, not occurrences within a line.
long count_of(const std::vector<std::string>& lines, const std::string& text) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(Shutdown, RunsOnceWhateverCallsItAgain) {
  StateFixture fixture;
  // The tray's exit, then the loop's exit request and its final exit.
  shutdown(*fixture.state);
  shutdown(*fixture.state);
  shutdown(*fixture.state);

  EXPECT_TRUE(fixture.state->stopping.load());
  EXPECT_EQ(fixture.journal_kinds(), std::vector<std::string>{"app_stopped"});
  EXPECT_EQ(count_of(fixture.journal_lines(), "\"payload\":{}"), 1);
  EXPECT_EQ(count_of(fixture.log_lines(), "[INFO] Zembo stopped"), 1);
  EXPECT_TRUE(std::filesystem::exists(fixture.paths().state_file));
}

// The seconds of the program in use since the activity engine last wrote
// are kept: the stop writes the open segment.
TEST(Shutdown, WritesTheActivityEnginesOpenSegment) {
  StateFixture fixture({.tracking_on = true});
  auto stored_secs = [&] {
    // The guard is a temporary that ends with this statement, so the query below runs without the
    // activity lock.
    auto connection = fixture.state->activity_lock.lock().value()->repository().connect();
    EXPECT_TRUE(connection);
    auto statement = connection->prepare("SELECT coalesce(sum(credited_secs), 0) FROM activity_segments");
    EXPECT_TRUE(statement && statement->step().value_or(false));
    return statement->text_at(0);
  };
  // Four ticks one second apart, each crediting 1.0 s to the same program, make one open segment
  // of 4 s.
  for (int second = 1; second <= 4; ++second) {
    ActivityTick tick;
    tick.local_date = "2026-03-02";
    tick.source = ActivitySourceInput{"code", "Code", std::nullopt, std::nullopt, ActivitySourceKind::application};
    tick.now_epoch_ms = testing::kStartMs + second * 1000;
    tick.elapsed_secs = 1.0;
    ASSERT_TRUE(fixture.state->activity_lock.lock().value()->tick(tick));
  }
  // Nothing is stored yet, so the sum is null and `coalesce` gives the integer 0; after the flush
  // it is a real number, hence "4.0".
  ASSERT_EQ(stored_secs(), "0");
  shutdown(*fixture.state);
  EXPECT_EQ(stored_secs(), "4.0");
}

TEST(Shutdown, APoisonedActivityLockSkipsOnlyTheFlush) {
  StateFixture fixture;
  // Poisoned by hand, so `shutdown` gets no guard and goes on to the journal and log steps.
  fixture.state->activity_lock.mark_poisoned();
  shutdown(*fixture.state);
  EXPECT_TRUE(std::filesystem::exists(fixture.paths().state_file));
  EXPECT_EQ(fixture.journal_kinds(), std::vector<std::string>{"app_stopped"});
  EXPECT_EQ(count_of(fixture.log_lines(), "[INFO] Zembo stopped"), 1);
}

TEST(Shutdown, EveryStepRunsWhenTheSaveFails) {
  StateFixture fixture;
  // A non-empty folder in place of the state file makes the save fail.
  std::filesystem::create_directories(fixture.paths().state_file / "blocker");
  shutdown(*fixture.state);
  EXPECT_EQ(fixture.journal_kinds(), std::vector<std::string>{"app_stopped"});
  EXPECT_EQ(count_of(fixture.log_lines(), "[INFO] Zembo stopped"), 1);
}

// A pass that began before the stop still journals; the stop waits for it so
// "app_stopped" stays the last line, and no pass begins afterwards.
TEST(Shutdown, WaitsForAPassUnderWaySoItsLineComesLast) {
  StateFixture fixture;
  ZemboState& state = *fixture.state;
  // Opens a pass by hand, standing in for the engine loop; it must be open before `shutdown` sets
  // the flag, or it would be refused.
  ASSERT_TRUE(state.passes.begin_pass(state.stopping));
  std::promise<void> stop_started;
  std::thread pass([&] {
    stop_started.get_future().wait();
    // Gives `shutdown` time to reach its wait; 100 ms is well within the default bound of 2,000
    // ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)state.storage.event("break_warning", json::JsonValue::object());
    // Ends the pass only after its line is written; the other way round, "app_stopped" could come
    // first.
    state.passes.end_pass();
  });
  stop_started.set_value();
  shutdown(state);
  pass.join();

  EXPECT_EQ(fixture.journal_kinds(), (std::vector<std::string>{"break_warning", "app_stopped"}));
  EXPECT_FALSE(state.passes.begin_pass(state.stopping));
}

TEST(Shutdown, GivesUpWaitingForAStuckPassAfterTheBound) {
  StateFixture fixture;
  ZemboState& state = *fixture.state;
  ASSERT_TRUE(state.passes.begin_pass(state.stopping));
  // The pass stays open for the whole call, so only the 20 ms bound can end the wait.
  shutdown(state, std::chrono::milliseconds(20));
  EXPECT_EQ(fixture.journal_kinds(), std::vector<std::string>{"app_stopped"});
  state.passes.end_pass();
}

}  // namespace
}  // namespace zembo::state
