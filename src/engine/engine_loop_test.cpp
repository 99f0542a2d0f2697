#include "src/engine/engine_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "core/activity/sqlite_connection.h"
#include "src/engine/testing/engine_fixture.h"
#include "src/state/shutdown.h"

namespace zembo::engine {
namespace {

using Lines = std::vector<std::string>;
using testing::EngineFixture;

double blink_elapsed(EngineFixture& fixture) {
  auto scheduler = fixture.state->scheduler_lock.lock();
  return (*scheduler)->state().timers.at("blink").active_elapsed_secs;
}

// The credited seconds of the stored activity segments ("" without one).
std::string stored_segment_secs(EngineFixture& fixture) {
  auto repository = fixture.state->activity_lock.lock().value()->repository();
  auto connection = repository.connect();
  EXPECT_TRUE(connection);
  auto statement = connection->prepare("SELECT sum(credited_secs) FROM activity_segments");
  EXPECT_TRUE(statement);
  auto row = statement->step();
  if (!row || !*row || statement->is_null(0)) return "";
  return statement->text_at(0);
}

long count(const Lines& lines, const std::string& wanted) { return std::count(lines.begin(), lines.end(), wanted); }

TEST(EnginePass, WithoutEventsThePagesGetTheStateOnceFromTheMainThread) {
  EngineFixture fixture;
  ASSERT_EQ(fixture.pass(), PassOutcome::ran);
  EXPECT_TRUE(fixture.event_names().empty());
  EXPECT_EQ(fixture.app.posted_count(), 1u);
  fixture.drain();
  EXPECT_EQ(fixture.event_names(), Lines{"state_changed"});
}

TEST(EnginePass, ElapsedTimeComesFromTheMonotonicClockOnly) {
  EngineFixture fixture;
  fixture.pass(1.0);
  EXPECT_DOUBLE_EQ(blink_elapsed(fixture), 1.0);
  fixture.clock->advance(-3'600'000);  // the wall clock is set back an hour
  fixture.pass(1.0);
  fixture.clock->advance(7'200'000);  // and forward two
  fixture.pass(1.5);
  EXPECT_DOUBLE_EQ(blink_elapsed(fixture), 3.5);
}

TEST(EnginePass, TheTrackingStateGoesOutAtFiveWholeSecondsOfGoodTicks) {
  struct Case {
    double after_secs;
    bool sent;
  };
  for (const Case& c : {Case{4.9, false}, Case{5.0, true}}) {
    EngineFixture fixture({.tracking_on = true});
    fixture.pass(c.after_secs);
    EXPECT_EQ(fixture.events_named("tracking_status_changed").size(), c.sent ? 1u : 0u) << c.after_secs;
    EXPECT_EQ(fixture.app.desktop_services.tooltips.count("zembo-tray"), c.sent ? 1u : 0u) << c.after_secs;
  }
}

TEST(EnginePass, TheTrackingTimerRestartsOnlyAfterItsStepRan) {
  EngineFixture fixture({.tracking_on = true});
  fixture.pass(5.0);
  fixture.pass(4.0);
  EXPECT_EQ(fixture.events_named("tracking_status_changed").size(), 1u);
  fixture.pass(1.0);
  EXPECT_EQ(fixture.events_named("tracking_status_changed").size(), 2u);
}

TEST(EnginePass, TheRuntimeStateIsSavedAtFifteenWholeSeconds) {
  struct Case {
    double after_secs;
    bool saved;
  };
  for (const Case& c : {Case{14.9, false}, Case{15.0, true}}) {
    EngineFixture fixture;
    fixture.pass(c.after_secs);
    EXPECT_EQ(std::filesystem::exists(fixture.paths().state_file), c.saved) << c.after_secs;
  }
}

// The save step also writes the activity engine's open segment, so a crash
// loses at most 15 seconds of tracked time.
TEST(EnginePass, TheFifteenSecondStepAlsoWritesTheOpenActivitySegment) {
  EngineFixture fixture({.tracking_on = true});
  fixture.probe->set_foreground_application(platform::ForegroundApplication{"code", "Code"});
  fixture.pass(10.0);  // too long a gap to count: the activity engine's own write stays far off
  for (int i = 0; i < 4; ++i) fixture.pass(1.0);
  EXPECT_EQ(stored_segment_secs(fixture), "");
  fixture.pass(1.0);
  EXPECT_EQ(stored_segment_secs(fixture), "5.0");
}

TEST(EnginePass, AFailedActivityTickStillSavesButSendsNoTrackingState) {
  EngineFixture fixture({.tracking_on = true});
  fixture.state->activity_lock.mark_poisoned();
  fixture.pass(15.0);
  EXPECT_TRUE(std::filesystem::exists(fixture.paths().state_file));
  EXPECT_TRUE(fixture.events_named("tracking_status_changed").empty());
  EXPECT_EQ(fixture.log_messages(),
            Lines{"[ERROR] Activity tracking tick failed: Activity data error: poisoned lock: another task failed "
                  "inside"});
}

TEST(EnginePass, APassAfterTheStopDoesNothing) {
  EngineFixture fixture;
  state::shutdown(*fixture.state);
  EXPECT_EQ(fixture.pass(), PassOutcome::stopped);
  EXPECT_EQ(fixture.app.posted_count(), 0u);
  EXPECT_EQ(fixture.journal_kinds(), Lines{"app_stopped"});
}

TEST(EnginePass, BatchesPostedBeforeTheStopAreDropped) {
  EngineFixture fixture({.blink_elapsed_secs = 60.0});
  fixture.pass();  // a warning, queued for the main thread
  state::shutdown(*fixture.state);
  fixture.drain();
  EXPECT_EQ(fixture.journal_kinds(), Lines{"app_stopped"});
  EXPECT_FALSE(fixture.app.window_host.has_window("warning"));
}

// A poisoned scheduler lock during a break would leave the overlays over the
// whole desktop for the rest of the run.
TEST(EnginePass, APoisonedSchedulerLockTakesTheBreakWindowsDownOnceAndSaysSoOnce) {
  EngineFixture fixture({.blink_elapsed_secs = 60.0});
  fixture.app.window_host.scripted_monitors = {{"only", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
  fixture.probe->set_last_external_window(platform::FocusRestoreTarget{42});
  fixture.pass();
  fixture.drain();
  fixture.pass(10.0);
  fixture.drain();
  ASSERT_TRUE(fixture.app.window_host.window("overlay-0")->visible);

  fixture.state->scheduler_lock.mark_poisoned();
  fixture.pass();
  fixture.drain();
  fixture.pass();
  fixture.drain();

  EXPECT_FALSE(fixture.app.window_host.has_window("overlay-0"));
  EXPECT_EQ(fixture.probe->restored_targets(), std::vector<platform::FocusRestoreTarget>{{42}});
  EXPECT_EQ(count(fixture.log_messages(), "[ERROR] Scheduler event failed: poisoned lock: another task failed inside"),
            1);
}

// The overlays of a break are built while its heads-up shows, so that their
// pages have loaded when it starts, and go with the break; those of a
// warning that ends without its break go too.
TEST(EnginePass, TheOverlaysOfAWarnedBreakArePreparedDuringTheHeadsUpAndGoAfterwards) {
  for (const bool skipped : {false, true}) {
    SCOPED_TRACE(skipped ? "warning skipped" : "break taken");
    EngineFixture fixture({.blink_elapsed_secs = 60.0});
    fixture.app.window_host.scripted_monitors = {{"only", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
    fixture.pass();  // the warning
    fixture.drain();
    EXPECT_FALSE(fixture.app.window_host.has_window("overlay-0"));
    fixture.pass();
    fixture.drain();
    const auto prepared = fixture.app.window_host.window("overlay-0");
    ASSERT_TRUE(prepared);
    EXPECT_FALSE(prepared->visible);
    EXPECT_TRUE(prepared->options.own_web_process);
    fixture.pass();
    fixture.drain();
    EXPECT_EQ(count(fixture.app.log->entries(), "build_window overlay-0 index.html#/overlay?primary=1"), 1);

    if (skipped) {
      ASSERT_TRUE((*fixture.state->scheduler_lock.lock())->skip_break("blink"));
      fixture.pass();
    } else {
      fixture.pass(10.0);  // the break starts on the prepared overlay
      fixture.drain();
      EXPECT_TRUE(fixture.app.window_host.window("overlay-0")->visible);
      fixture.pass(30.0);  // and ends
    }
    fixture.drain();
    EXPECT_FALSE(fixture.app.window_host.has_window("overlay-0"));
    EXPECT_EQ(count(fixture.app.log->entries(), "build_window overlay-0 index.html#/overlay?primary=1"), 1);
  }
}

// An exception while the main thread applies a batch (here the heads-up's
// page event, sent with no lock held) is logged once and goes no further:
// the process lives on, and so does the engine.
TEST(EnginePass, ABatchThatThrowsOnTheMainThreadIsLoggedAndTheNextPassWorks) {
  EngineFixture fixture({.blink_elapsed_secs = 60.0});
  fixture.app.window_host.scripted_monitors = {{"only", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
  fixture.app.page_bus.throw_next("cannot send");
  fixture.pass();
  fixture.drain();
  EXPECT_EQ(fixture.log_messages(), Lines{"[ERROR] Scheduler event failed: cannot send"});
  EXPECT_FALSE(fixture.state->scheduler_lock.poisoned());

  fixture.pass();
  fixture.drain();
  EXPECT_EQ(fixture.event_names(), Lines{"state_changed"});
  fixture.pass(9.0);  // the heads-up's time is over
  fixture.drain();
  EXPECT_TRUE(fixture.app.window_host.window("overlay-0")->visible);
  EXPECT_EQ(fixture.events_named("break_started").size(), 1u);
  EXPECT_EQ(fixture.log_messages().size(), 1u);
}

// "state_changed" goes out under the scheduler lock: an exception there
// poisons it. The rest of the main thread's step still runs and takes down
// the overlays that no break stands behind any more.
TEST(EnginePass, AnExceptionInTheStateSentPoisonsTheSchedulerAndTheRestOfTheStepRuns) {
  EngineFixture fixture({.blink_elapsed_secs = 60.0});
  fixture.app.window_host.scripted_monitors = {{"only", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
  fixture.pass();
  fixture.drain();
  fixture.pass(10.0);
  fixture.drain();
  ASSERT_TRUE(fixture.app.window_host.window("overlay-0")->visible);

  fixture.app.page_bus.throw_next("cannot send");
  fixture.pass();
  fixture.drain();
  EXPECT_TRUE(fixture.state->scheduler_lock.poisoned());
  EXPECT_FALSE(fixture.app.window_host.has_window("overlay-0"));
  fixture.pass();
  fixture.drain();
  EXPECT_EQ(fixture.log_messages(),
            (Lines{"[ERROR] Scheduler event failed: cannot send",
                   "[ERROR] Scheduler event failed: poisoned lock: another task failed inside"}));
}

// Throws from the lock test, which runs under the activity lock, from the
// foreground probe, which runs with no lock held, or from the idle time,
// read before the scheduler's tick.
struct ThrowingProbe final : platform::DesktopProbe {
  enum class Where { lock_test, foreground, idle };
  explicit ThrowingProbe(Where at = Where::lock_test) : where(at) {}
  std::uint64_t system_idle_seconds() override {
    if (where == Where::idle) throw std::runtime_error("idle time unreadable");
    return 0;
  }
  std::optional<platform::ForegroundApplication> foreground_application() override {
    if (where == Where::foreground) throw std::runtime_error("foreground unreadable");
    return std::nullopt;
  }
  bool session_is_locked() override {
    if (where == Where::lock_test) throw std::runtime_error("lock state unreadable");
    return false;
  }
  void remember_external_foreground() override {}
  std::optional<platform::FocusRestoreTarget> last_external_foreground_window() override { return std::nullopt; }
  bool restore_focus(platform::FocusRestoreTarget) override { return false; }
  std::expected<void, std::string> start_foreground_monitor() override { return {}; }
  Where where;
};

TEST(EngineLoop, AFailureInsideAPassPoisonsItsLockAndTheLoopGoesOn) {
  EngineFixture fixture({.tracking_on = true});
  fixture.ports.probe = std::make_shared<ThrowingProbe>();
  int waits = 0;
  fixture.ports.wait_before_pass = [&] {
    fixture.monotonic->advance_secs(1.0);
    if (++waits == 4) fixture.state->stopping.store(true);
  };

  engine_loop(fixture.app, fixture.ports);

  EXPECT_TRUE(fixture.state->activity_lock.poisoned());
  EXPECT_FALSE(fixture.state->scheduler_lock.poisoned());
  // Passes two and three went on and found the lock poisoned.
  const std::string poisoned =
      "[ERROR] Activity tracking tick failed: Activity data error: poisoned lock: another task failed inside";
  EXPECT_EQ(fixture.log_messages(),
            (Lines{"[ERROR] Activity tracking tick failed: lock state unreadable", poisoned, poisoned}));
  EXPECT_EQ(fixture.app.posted_count(), 3u);
}

// The probe runs with no lock held, so its failure poisons nothing and comes
// back every pass: each one is a failed activity tick, and the runtime state
// is still saved at every 15-second step.
TEST(EngineLoop, AnActivityStepThatAlwaysThrowsStillSavesEveryFifteenSeconds) {
  EngineFixture fixture({.tracking_on = true});
  fixture.ports.probe = std::make_shared<ThrowingProbe>(ThrowingProbe::Where::foreground);
  std::vector<int> saved_after_pass;
  int waits = 0;
  fixture.ports.wait_before_pass = [&] {
    if (std::filesystem::remove(fixture.paths().state_file)) saved_after_pass.push_back(waits);
    fixture.monotonic->advance_secs(1.0);
    if (++waits == 32) fixture.state->stopping.store(true);
  };

  engine_loop(fixture.app, fixture.ports);

  EXPECT_EQ(saved_after_pass, (std::vector<int>{15, 30}));
  const Lines log = fixture.log_messages();
  EXPECT_EQ(log.size(), 31u);
  EXPECT_EQ(count(log, "[ERROR] Activity tracking tick failed: foreground unreadable"), 31);
}

// Elsewhere in the pass an exception ends the pass, says so, and the next
// pass runs.
TEST(EngineLoop, AnExceptionOutsideTheActivityStepIsLoggedOncePerPass) {
  EngineFixture fixture;
  fixture.ports.probe = std::make_shared<ThrowingProbe>(ThrowingProbe::Where::idle);
  int waits = 0;
  fixture.ports.wait_before_pass = [&] {
    fixture.monotonic->advance_secs(1.0);
    if (++waits == 4) fixture.state->stopping.store(true);
  };

  engine_loop(fixture.app, fixture.ports);

  EXPECT_EQ(fixture.log_messages(), Lines(3, "[ERROR] Engine pass failed: idle time unreadable"));
}

// A failure that repeats every pass must not make each pass count the
// seconds of the failed ones again: the elapsed time would grow past the
// credit cap and the breaks would quietly stop counting.
TEST(EngineLoop, APassThatFailsDoesNotLeaveItsSecondsToTheNextPass) {
  EngineFixture fixture;
  fixture.ports.probe = std::make_shared<ThrowingProbe>(ThrowingProbe::Where::foreground);
  int waits = 0;
  fixture.ports.wait_before_pass = [&] {
    fixture.monotonic->advance_secs(1.0);
    if (++waits == 8) fixture.state->stopping.store(true);
  };

  engine_loop(fixture.app, fixture.ports);

  EXPECT_DOUBLE_EQ(blink_elapsed(fixture), 7.0);
  EXPECT_FALSE(fixture.state->activity_lock.poisoned()) << "the probe runs with no lock held";
}

TEST(EngineLoop, TheLoopWaitsBeforeEachPassAndEndsAtTheStop) {
  EngineFixture fixture;
  std::vector<std::string> order;
  fixture.ports.wait_before_pass = [&] {
    order.push_back("wait");
    if (order.size() == 3) state::shutdown(*fixture.state);
  };
  engine_loop(fixture.app, fixture.ports);
  EXPECT_EQ(order.size(), 3u);
  EXPECT_EQ(fixture.app.posted_count(), 2u);
}

}  // namespace
}  // namespace zembo::engine
