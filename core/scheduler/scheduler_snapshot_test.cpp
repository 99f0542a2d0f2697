/*
 * Checks what Scheduler::snapshot reports: the status text, the pause label, the timers, and the
 * copied heads-up and break. The tests build a scheduler through the fixture's make, bring it into
 * the wanted condition with ticks, commands or prepared state, and read the snapshot back. The
 * scheduler reads the fixture's clock while snapshot also takes a `now`, so a test can move one
 * without the other.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/scheduler/scheduler_scenario.h"

namespace zembo {
namespace {

using namespace scenario;

class SchedulerSnapshot : public ::testing::Test {
 protected:
  void SetUp() override { use_utc(); }

  Scheduler make(Settings settings = Settings::defaults(), PersistedState state = PersistedState::defaults_at(kT0)) {
    return Scheduler(std::move(settings), std::move(state), clock);
  }

  // Shared with the schedulers that make returns, so clock.set also affects one already built.
  // GoogleTest creates a new fixture for each test, which puts the clock back to kT0.
  FixedWallClock clock{kT0};
};

// The cases fill this by position: name, running, paused, outside hours, idle seconds, expected
// status.
struct StatusCase {
  const char* name;
  bool running = false;
  bool paused = false;
  bool outside_hours = false;
  std::uint64_t idle = 0;
  const char* status;

  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

// Uses WithParamInterface because the fixture already derives from Test; TestWithParam would bring
// in a second Test base.
class SnapshotStatus : public SchedulerSnapshot, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SnapshotStatus, FirstMatchingConditionNamesTheStatus) {
  const StatusCase& c = GetParam();
  Settings settings = Settings::defaults();
  // The active days below count only when this is on. With it off the schedule must report as
  // active, although the days leave Monday out.
  settings.schedule.enabled = c.outside_hours;
  settings.schedule.active_days = {6};  // Sundays only; the clock says Monday
  Scheduler scheduler = make(settings);
  // A tick of zero seconds hands over the idle time that snapshot reads back, without crediting
  // active time.
  scheduler.tick(kT0, 0, c.idle);
  if (c.paused) {
    ASSERT_TRUE(scheduler.pause("indefinite", kT0).has_value());
  }
  if (c.running) {  // after the pause, which would set the break aside
    ASSERT_TRUE(scheduler.start_break("blink", kT0).has_value());
  }
  const RuntimeSnapshot snapshot = scheduler.snapshot(kT0);
  EXPECT_EQ(snapshot.status, c.status);
  // The flags report their own condition even when another one names the status: with everything
  // set, the status is the running break and `paused` is still true.
  EXPECT_EQ(snapshot.paused, c.paused);
  EXPECT_EQ(snapshot.schedule_active, !c.outside_hours);
  EXPECT_EQ(snapshot.idle_secs, c.idle);
}

// The second row shows that a running break wins over everything else, the third that a pause wins
// over the hours. The last two fix the edge: 59 is below the threshold of 60, and 60 itself counts
// as away.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotStatus,
    ::testing::Values(StatusCase{"nothing_special", false, false, false, 0, "Protecting your focus"},
                      StatusCase{"running_even_when_paused_outside_hours_and_away", true, true, true, 400,
                                 "Taking a break"},
                      StatusCase{"paused_before_hours", false, true, true, 0, "Paused"},
                      StatusCase{"outside_hours", false, false, true, 0, "Outside active hours"},
                      StatusCase{"idle_below_threshold", false, false, false, 59, "Protecting your focus"},
                      StatusCase{"idle_at_threshold", false, false, false, 60, "Waiting while you are away"}),
    CaseName{});

TEST_F(SchedulerSnapshot, PauseLabelFollowsTheStoredPause) {
  Scheduler scheduler = make();
  EXPECT_EQ(scheduler.snapshot(kT0).pause_label, std::nullopt);

  ASSERT_TRUE(scheduler.pause("indefinite", kT0).has_value());
  EXPECT_EQ(scheduler.snapshot(kT0).pause_label, "Paused until resumed");

  // 15:05 local time, five hours and five minutes after the test's 10:00.
  scheduler.state().paused_indefinitely = false;
  // 5 * 60 + 5 is 305 minutes. The indefinite flag has to be cleared as well, because snapshot
  // looks at it before the stored end.
  scheduler.state().paused_until_epoch_ms = kT0 + (5 * 60 + 5) * 60'000;
  RuntimeSnapshot snapshot = scheduler.snapshot(kT0);
  EXPECT_TRUE(snapshot.paused);
  EXPECT_EQ(snapshot.pause_label, "Paused until 3:05 PM");

  // Run out but not yet cleared by a tick: not paused, still labelled.
  snapshot = scheduler.snapshot(kT0 + 6 * 3'600'000);
  EXPECT_FALSE(snapshot.paused);
  EXPECT_EQ(snapshot.pause_label, "Paused until 3:05 PM");
  EXPECT_EQ(snapshot.status, "Protecting your focus");

  // A new pause replaces the stored end even when that lies later: 15:05 becomes 10:15.
  ASSERT_TRUE(scheduler.pause("15m", kT0).has_value());
  EXPECT_EQ(scheduler.snapshot(kT0).pause_label, "Paused until 10:15 AM");
}

TEST_F(SchedulerSnapshot, TimersInAscendingPriorityWithRemainingTimeAndProgress) {
  Settings settings = Settings::defaults();
  settings.breaks[3].priority = 1;  // walk ties blink and comes after it
  // A disabled break still gets its entry in the snapshot.
  settings.breaks[1].enabled = false;
  PersistedState state = PersistedState::defaults_at(kT0);
  state.timers["blink"] = TimerRuntime{450.0, kT0 + 90'200, std::string("posture")};  // snoozed, past its interval
  state.timers["posture"] = TimerRuntime{-3.0, kT0 - 1, std::nullopt};               // snooze over
  state.timers["walk"] = TimerRuntime{2699.5, std::nullopt, std::nullopt};
  state.quiet_remaining_secs = 59.2;
  state.priority_shield_break_id = "posture";
  Scheduler scheduler = make(settings, state);

  const RuntimeSnapshot snapshot = scheduler.snapshot(kT0);
  // Stops the test on a wrong size, because the indexing below would read past the end.
  ASSERT_EQ(snapshot.timers.size(), 4u);
  const auto& [blink, walk, lookaway, posture] =
      std::tie(snapshot.timers[0], snapshot.timers[1], snapshot.timers[2], snapshot.timers[3]);
  EXPECT_EQ(blink.id, "blink");
  EXPECT_TRUE(blink.snoozed);
  EXPECT_EQ(blink.remaining_secs, 91u);  // 90.2 seconds of snooze left
  EXPECT_EQ(blink.progress, 1.0);
  EXPECT_EQ(blink.bundled_into, "posture");
  EXPECT_EQ(walk.id, "walk");
  // 2700 - 2699.5 leaves 0.5, which rounds up to 1, so a timer that is nearly due does not show 0
  // yet.
  EXPECT_EQ(walk.remaining_secs, 1u);
  EXPECT_FALSE(walk.snoozed);
  EXPECT_EQ(lookaway.id, "lookaway");
  EXPECT_FALSE(lookaway.enabled);
  EXPECT_EQ(lookaway.remaining_secs, 600u);
  EXPECT_EQ(lookaway.progress, 0.0);
  EXPECT_EQ(posture.id, "posture");
  EXPECT_FALSE(posture.snoozed);
  // 1800 - (-3) is 1803: negative elapsed time lengthens the wait, while progress is clamped to 0.
  EXPECT_EQ(posture.remaining_secs, 1803u);
  EXPECT_EQ(posture.progress, 0.0);
  EXPECT_EQ(posture.bundled_into, std::nullopt);

  EXPECT_EQ(snapshot.quiet_remaining_secs, 60u);
  EXPECT_EQ(snapshot.priority_shield_break_id, "posture");
  EXPECT_EQ(snapshot.now_epoch_ms, kT0);
  EXPECT_EQ(snapshot.warning, std::nullopt);
  EXPECT_EQ(snapshot.active_break, std::nullopt);
}

TEST_F(SchedulerSnapshot, CopiesHeadsUpAndRunningBreakAndChangesNothing) {
  PersistedState state = PersistedState::defaults_at(kT0);
  state.timers["lookaway"].active_elapsed_secs = 600;
  Scheduler scheduler = make(Settings::defaults(), state);
  // lookaway has reached its 600 seconds and is due at this tick. The heads-up is compared right
  // away, since it has given way to the running break by the last tick.
  scheduler.tick(kT0, 0, 0);
  EXPECT_EQ(scheduler.snapshot(kT0).warning, scheduler.warning());
  scheduler.tick(kT0 + 5000, 0, 0);
  scheduler.tick(kT0 + 6000, 2.5, 0);

  const PersistedState before = scheduler.state();
  const RuntimeSnapshot snapshot = scheduler.snapshot(kT0 + 6000);
  EXPECT_EQ(snapshot.warning, std::nullopt);
  ASSERT_TRUE(snapshot.active_break.has_value());
  // 7.5 seconds are left; the snapshot rounds up to 8, while active_remaining_secs keeps the
  // fraction.
  EXPECT_EQ(snapshot.active_break->remaining_secs, 8u);
  EXPECT_EQ(snapshot.active_break, scheduler.active_break());
  EXPECT_EQ(scheduler.state(), before);
  EXPECT_EQ(scheduler.active_remaining_secs(), 7.5);
}

TEST_F(SchedulerSnapshot, ScheduleActiveReadsTheWallClockNotNow) {
  Settings settings = Settings::defaults();
  settings.schedule.enabled = true;  // weekdays 09:00 to 18:00; the clock says Monday 10:00
  Scheduler scheduler = make(settings);
  // Here `now` says 22:00 and the clock 10:00, which is inside the hours. The lines below swap the
  // two, and the answer follows the clock.
  EXPECT_TRUE(scheduler.snapshot(kT0 + 12 * 3'600'000).schedule_active);
  clock.set(kT0 + 12 * 3'600'000);
  EXPECT_FALSE(scheduler.snapshot(kT0).schedule_active);
}

}  // namespace
}  // namespace zembo
