/*
 * Exercises the scheduler's commands, mostly through tables of scenarios that mix commands with
 * ticks and state the events or error expected from each step. One parameterized test plays both
 * tables, the first for user commands and the second for replaced settings. The fixture tests
 * below cover what the tables do not show: the exact times inside the break records, the countdown
 * restarts, and the end of the local day in several time zones.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/scheduler/scheduler_scenario.h"

namespace zembo {
namespace {

using namespace scenario;

// The factory settings with one break taken out, used to see what happens to state that still
// refers to it. An id that matches nothing returns the defaults unchanged.
Settings without(std::string_view id) {
  Settings s = Settings::defaults();
  std::erase_if(s.breaks, [&](const BreakDefinition& b) { return b.id == id; });
  return s;
}

// Adds nothing of its own; it gives both tables below a common suite, so that one test body runs
// them.
class CommandScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(CommandScenario, ReportsEventsOrFailsWithoutChange) { play(GetParam()); }

// Step times are milliseconds from the start of a scenario, and so are the times in the final
// state. There, blink:1>lookaway means 1 second elapsed and folded into lookaway, and a number
// after ~ is the end of a snooze. In the heads-up case lookaway starts at 599 and gains 1 second,
// giving 600; the second snooze, made at 2000 for 10 minutes, ends at 2000 + 600000 = 602000. A
// pause of 50400000 is 14 hours, the time left until midnight. The last scenario resumes exactly
// at 6000 + 900000 = 906000.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandScenario,
    ::testing::Values(
        Scenario{.name = "end_early_from_80_percent",
                 .steps = {command(Op::complete, 0, "posture", {}, "No break is active"),
                           command(Op::start, 0, "posture", {"started posture [blink,lookaway]"}),
                           command(Op::complete, 15'999, "posture", {}, "End Early is not available yet"),
                           command(Op::complete, 16'000, "lookaway", {}, "The requested break is not active"),
                           command(Op::complete, 16'000, "posture",
                                   {"close-overlays", "covered posture [blink,lookaway]", "completed posture"}),
                           command(Op::complete, 17'000, "posture", {}, "No break is active")},
                 .after = "blink:0 lookaway:0 posture:0 walk:0 quiet:60"},
        Scenario{.name = "snooze_during_heads_up_folds_lower_breaks_once",
                 .elapsed = {{"lookaway", 599}},
                 .steps = {tick(0, 1, 0, {"warning lookaway [blink]"}),
                           snooze(1000, "nope", 2, {}, "Snooze must be 1, 5, or 10 minutes"),
                           snooze(1000, "nope", 5, {}, "Unknown break: nope"),
                           snooze(1000, "lookaway", 5,
                                  {"close-warning", "bundled blink>lookaway", "shield+ lookaway",
                                   "snoozed lookaway 5"}),
                           snooze(2000, "lookaway", 10, {"snoozed lookaway 10"})},
                 .after = "blink:1>lookaway lookaway:600~602000 posture:1 walk:1 quiet:60 shield:lookaway"},
        Scenario{.name = "snooze_drops_running_break_and_moves_shield",
                 .steps = {snooze(0, "lookaway", 1,
                                  {"bundled blink>lookaway", "shield+ lookaway", "snoozed lookaway 1"}),
                           command(Op::start, 1000, "walk", {"started walk [blink,lookaway,posture]"}),
                           snooze(2000, "posture", 10,
                                  {"close-overlays", "bundled blink>posture", "bundled lookaway>posture",
                                   "shield+ posture", "snoozed posture 10"})},
                 .after = "blink:0>posture lookaway:0>posture~60000 posture:0~602000 walk:0 quiet:60 shield:posture"},
        Scenario{.name = "completing_a_more_important_break_releases_the_shield",
                 .steps = {snooze(0, "lookaway", 5,
                                  {"bundled blink>lookaway", "shield+ lookaway", "snoozed lookaway 5"}),
                           command(Op::start, 3000, "posture", {"started posture [blink,lookaway]"}),
                           command(Op::complete, 19'000, "posture",
                                   {"close-overlays", "shield- lookaway", "covered posture [blink,lookaway]",
                                    "completed posture"})},
                 .after = "blink:0 lookaway:0 posture:0 walk:0 quiet:60"},
        Scenario{
            .name = "completing_a_lower_break_keeps_the_shield",
            .steps = {snooze(0, "lookaway", 5, {"bundled blink>lookaway", "shield+ lookaway", "snoozed lookaway 5"}),
                      command(Op::start, 3000, "blink", {"started blink []"}),
                      command(Op::complete, 7000, "blink", {"close-overlays", "covered blink []", "completed blink"})},
            .after = "blink:0 lookaway:0~300000 posture:0 walk:0 quiet:60 shield:lookaway"},
        Scenario{.name = "skip_releases_bundles_and_shield",
                 .elapsed = {{"lookaway", 300}},
                 .steps = {snooze(0, "lookaway", 5,
                                  {"bundled blink>lookaway", "shield+ lookaway", "snoozed lookaway 5"}),
                           command(Op::skip, 1000, "lookaway", {"shield- lookaway", "skipped lookaway"})},
                 .after = "blink:0 lookaway:0 posture:0 walk:0 quiet:180"},
        Scenario{.name = "skip_closes_only_its_own_heads_up_or_break",
                 .elapsed = {{"blink", 299}, {"posture", 50}},
                 .steps = {tick(0, 1, 0, {"warning blink []"}), command(Op::skip, 1000, "x", {}, "Unknown break: x"),
                           command(Op::skip, 1000, "posture", {"skipped posture"}),
                           command(Op::skip, 1000, "blink", {"close-warning", "skipped blink"}),
                           command(Op::start, 2000, "walk", {"started walk [blink,lookaway,posture]"}),
                           command(Op::skip, 2000, "lookaway", {"skipped lookaway"}),
                           command(Op::skip, 2000, "walk", {"close-overlays", "skipped walk"})},
                 .after = "blink:0 lookaway:0 posture:0 walk:0 quiet:180"},
        Scenario{.name = "start_sets_aside_heads_up_and_running_break",
                 .elapsed = {{"blink", 299}},
                 .steps = {tick(0, 1, 0, {"warning blink []"}), command(Op::start, 1000, "x", {}, "Unknown break: x"),
                           command(Op::start, 1000, "lookaway", {"close-warning", "started lookaway [blink]"}),
                           command(Op::start, 2000, "walk",
                                   {"close-overlays", "started walk [blink,lookaway,posture]"})},
                 .after = "blink:300 lookaway:1 posture:1 walk:1 quiet:0"},
        Scenario{.name = "start_ignores_disabled_pause_and_hours",
                 .settings = factory_with([](Settings& s) {
                   // The first factory break is blink, the one this scenario starts. With the
                   // pause in its first step and the schedule set below, three reasons that could
                   // hold a break back apply to the same start.
                   s.breaks[0].enabled = false;
                   s.schedule.enabled = true;
                   s.schedule.active_days = {6};
                 }),
                 .steps = {command(Op::pause, 0, "indefinite", {"paused until resumed"}),
                           command(Op::start, 0, "blink", {"started blink []"})}},
        Scenario{.name = "pause_modes_and_resume",
                 .steps = {command(Op::pause, 0, "1H", {}, "Unknown pause mode"),
                           command(Op::pause, 0, "", {}, "Unknown pause mode"),
                           command(Op::pause, 0, "15m", {"paused 15 minutes"}),
                           command(Op::pause, 0, "indefinite", {"paused until resumed"}),
                           command(Op::resume, 0, "", {"resumed"}), command(Op::resume, 0, "", {"resumed"}),
                           command(Op::pause, 0, "today", {"paused rest of day"})},
                 .after = "blink:0 lookaway:0 posture:0 walk:0 quiet:0 pause:50400000"},
        Scenario{.name = "pause_drops_running_break_which_stays_due",
                 .elapsed = {{"blink", 299}},
                 .steps = {tick(0, 1, 0, {"warning blink []"}), tick(5000, 1, 0, {"close-warning", "started blink []"}),
                           command(Op::pause, 6000, "15m", {"close-overlays", "paused 15 minutes"}), tick(7000, 1, 0),
                           tick(906'000, 1, 0, {"resumed", "warning blink []"})},
                 .after = "blink:301 lookaway:2 posture:2 walk:2 quiet:0"}),
    CaseName{});

// Covers in one replacement a break that is removed, one that is renamed, one that is retimed and
// one that is new. Blink stays untouched as the control.
Settings renamed_retimed_and_swapped() {
  Settings s = without("walk");
  // The indexes count after walk is taken out: 0 is blink, 1 is lookaway and 2 is posture.
  s.breaks[1].name = "Look Far Away";  // only renamed: keeps its time
  s.breaks[2].interval_secs = 1200;    // retimed: starts over
  s.breaks.push_back({"stretch", "Stretch", 900, 30, 4, true, "sun", "Reach up."});
  return s;
}

// In the first scenario the empty list is refused and must leave the snooze in place for the valid
// replacement after it. Renaming lookaway then drops its shield and bundle but keeps its 200
// seconds and its snooze until 300000, while the retimed posture falls from 300 to 0. The last two
// remove a break whose heads-up or overlays are open: the next tick closes them, and since the
// definition is gone, completing posture covers nothing and blink keeps its 50 seconds.
INSTANTIATE_TEST_SUITE_P(
    NewSettings, CommandScenario,
    ::testing::Values(
        Scenario{
            .name = "removed_added_renamed_and_retimed_breaks",
            .elapsed = {{"blink", 100}, {"lookaway", 200}, {"posture", 300}, {"walk", 400}},
            .steps = {snooze(0, "lookaway", 5, {"bundled blink>lookaway", "shield+ lookaway", "snoozed lookaway 5"}),
                      replace(factory_with([](Settings& s) { s.breaks.clear(); }), "At least one break is required"),
                      replace(renamed_retimed_and_swapped())},
            .after = "blink:100 lookaway:200~300000 posture:0 stretch:0 quiet:60"},
        Scenario{.name = "unchanged_shield_and_reenabled_break",
                 .settings = factory_with([](Settings& s) { s.breaks[0].enabled = false; }),
                 .elapsed = {{"blink", 100}, {"lookaway", 200}},
                 .steps = {snooze(0, "lookaway", 5, {"shield+ lookaway", "snoozed lookaway 5"}),
                           replace(Settings::defaults())},
                 .after = "blink:0 lookaway:200~300000 posture:0 walk:0 quiet:60 shield:lookaway"},
        Scenario{.name = "heads_up_of_removed_break_closes_without_a_break",
                 .elapsed = {{"blink", 299}},
                 .steps = {tick(0, 1, 0, {"warning blink []"}), replace(without("blink")),
                           tick(5000, 1, 0, {"close-warning"})},
                 .after = "lookaway:1 posture:1 walk:1 quiet:0"},
        Scenario{.name = "running_break_of_removed_break_completes_without_credit",
                 .elapsed = {{"blink", 50}},
                 .steps = {command(Op::start, 0, "posture", {"started posture [blink,lookaway]"}),
                           replace(without("posture")),
                           tick(20'000, 20, 0, {"close-overlays", "covered posture []", "completed posture"})},
                 .after = "blink:50 lookaway:0 walk:0 quiet:0"}),
    CaseName{});

// Gives each test a fresh scheduler with factory settings, for checks that need the records
// themselves and not just the event text.
class SchedulerCommands : public ::testing::Test {
 protected:
  // The time zone belongs to the whole process and one test below changes it, so it is set again
  // before each test.
  void SetUp() override { use_utc(); }
  // Declared before the scheduler because members are built in this order and destroyed in
  // reverse, and the scheduler keeps a pointer to the clock.
  FixedWallClock clock{kT0};
  Scheduler scheduler{Settings::defaults(), PersistedState::defaults_at(kT0), clock};
};

TEST_F(SchedulerCommands, EndEarlyPointIsEightyPercentOfTheDuration) {
  // The offsets are 80 % of the factory durations in milliseconds: 5 seconds gives 4000, 10 gives
  // 8000, 20 gives 16000 and 300 gives 240000.
  for (const auto& [id, offset] : std::vector<std::pair<std::string, std::int64_t>>{
           {"blink", 4000}, {"lookaway", 8000}, {"posture", 16000}, {"walk", 240000}}) {
    // The same scheduler serves all four rounds. Starting a break sets the one before it aside, so
    // nothing has to be completed in between.
    const auto events = scheduler.start_break(id, kT0);
    ASSERT_TRUE(events.has_value());
    // The start event is taken from the back because, from the second round on, the event that
    // closes the previous overlays comes before it.
    const ActiveBreak& active = std::get<EngineEvent::BreakStarted>(events->back().value).active_break;
    EXPECT_EQ(active.controls_unlock_at_epoch_ms, kT0) << id;
    EXPECT_EQ(active.end_early_at_epoch_ms, kT0 + offset) << id;
  }
}

TEST_F(SchedulerCommands, CountdownsRestartFromTheGivenNow) {
  // With no heads-up and no running break there is nothing to restart, and neither call may create
  // one.
  EXPECT_EQ(scheduler.restart_warning_countdown(kT0), std::nullopt);
  EXPECT_EQ(scheduler.restart_active_countdown(kT0), std::nullopt);

  ASSERT_TRUE(scheduler.start_break("posture", kT0).has_value());
  // Uses up 3 of the 20 seconds, so the restart below has a shortened countdown to bring back to
  // full length.
  scheduler.tick(kT0 + 3000, 3, 0);
  const auto restarted = scheduler.restart_active_countdown(kT0 + 9000);
  ASSERT_TRUE(restarted.has_value());
  EXPECT_EQ(restarted->remaining_secs, 20u);
  EXPECT_EQ(restarted->started_at_epoch_ms, kT0 + 9000);
  EXPECT_EQ(restarted->controls_unlock_at_epoch_ms, kT0 + 9000);
  // The early end is worked out anew from the restart: 80 % of 20 seconds after 9000 ms, not after
  // the original start.
  EXPECT_EQ(restarted->end_early_at_epoch_ms, kT0 + 9000 + 16000);
  EXPECT_EQ(scheduler.active_remaining_secs(), 20.0);
  // The returned record must equal the stored one, so that what the caller shows and what later
  // ticks count down agree.
  EXPECT_EQ(scheduler.active_break(), restarted);

  // Makes blink due at its 300 second interval, which prepares the heads-up for the second half of
  // the test.
  scheduler.state().timers["blink"].active_elapsed_secs = 300;
  ASSERT_TRUE(scheduler.skip_break("posture").has_value());
  // The skip has just begun a quiet period. It is cleared so that the next tick can raise the
  // heads-up at once.
  scheduler.state().quiet_remaining_secs = 0;
  scheduler.tick(kT0 + 10'000, 1, 0);
  const auto warning = scheduler.restart_warning_countdown(kT0 + 12'000);
  ASSERT_TRUE(warning.has_value());
  // The restart at 12000 ms plus 5 seconds of warning. Counted from the tick at 10000 the end
  // would be 15000, so this shows that it really moved.
  EXPECT_EQ(warning->ends_at_epoch_ms, kT0 + 17'000);
  EXPECT_EQ(scheduler.warning(), warning);
}

// The end of the day comes from the wall clock in the local zone, never from
// `now`, which is a day off here on purpose.
TEST_F(SchedulerCommands, PauseUntilTomorrowFollowsTheLocalWallClock) {
  // The wall clock is what the injected clock reports in the given zone, and until is the end of
  // the pause expected from it, both in UTC epoch milliseconds.
  struct Case {
    const char* zone;
    std::int64_t wall_clock;
    std::optional<std::int64_t> until;  // nothing: refused
  };
  // The four evening cases expect an end 14400000 ms later: the four hours from 20:00 to 24:00,
  // the moment at which the clocks already read 01:00. The New York case expects 79200000 ms, 22
  // hours from 01:00 to midnight, because that day lasts only 23 hours.
  const Case cases[] = {
      // A wall clock at the end of its range has no next day to reach (first:
      // a refusal leaves the pause as it was).
      {"UTC", std::numeric_limits<std::int64_t>::max(), std::nullopt},
      // Evenings before the clocks jump from 24:00 to 01:00: the next day
      // begins at that 01:00.
      // Havana, Saturday 8 March 2025, 20:00 CST: Sunday 01:00 CDT.
      {"America/Havana", 1'741'482'000'000, 1'741'496'400'000},
      // Cairo, Thursday 24 April 2025, 20:00 EET: Friday 01:00 EEST.
      {"Africa/Cairo", 1'745'517'600'000, 1'745'532'000'000},
      // Santiago, Saturday 6 September 2025, 20:00 -04: Sunday 01:00 -03.
      {"America/Santiago", 1'757'203'200'000, 1'757'217'600'000},
      // Beirut, Saturday 29 March 2025, 20:00 EET: Sunday 01:00 EEST.
      {"Asia/Beirut", 1'743'271'200'000, 1'743'285'600'000},
      // Sunday 8 March 2026, 01:00, the night the clocks go forward: Monday 00:00 EDT.
      {"America/New_York", 1'772'949'600'000, 1'773'028'800'000},
  };
  // One scheduler runs through the whole table, and each accepted pause overwrites the one before
  // it.
  for (const Case& c : cases) {
    // Local time functions read the zone from the environment, and tzset makes the new value take
    // effect in the running process.
    setenv("TZ", c.zone, 1);
    tzset();
    clock.set(c.wall_clock);
    const auto events = scheduler.pause("today", kT0);
    // The zone is put back before the checks, since a failed ASSERT leaves the function at once
    // and would otherwise carry this zone into later tests.
    use_utc();
    // For the refused first case this expects no pause at all, which proves that the failed
    // command wrote nothing.
    EXPECT_EQ(scheduler.state().paused_until_epoch_ms, c.until) << c.zone;
    EXPECT_FALSE(scheduler.state().paused_indefinitely);
    if (c.until) {
      EXPECT_TRUE(events.has_value()) << c.zone;
    } else {
      // Has to be an ASSERT, because reading error() is only valid when the result holds no value.
      ASSERT_FALSE(events.has_value()) << c.zone;
      EXPECT_EQ(events.error(), "Unable to calculate tomorrow");
    }
  }
}

}  // namespace
}  // namespace zembo
