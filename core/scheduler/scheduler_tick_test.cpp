/*
 * Checks the scheduler's tick, mostly through scenarios: each gives settings and starting timers,
 * plays ticks and commands in order, and lists the events expected from each step and the timers
 * expected at the end. Events are compared as short texts, so their order within a step is part of
 * the expectation. In the timer text a number is elapsed seconds, ">" marks a fold and "~" the end
 * of a snooze. Plain tests at the end cover what these texts do not show, such as deadlines,
 * rounding, a state that needs normalising and the order of covered breaks.
 */
#include <gtest/gtest.h>

#include "core/scheduler/scheduler_scenario.h"

namespace zembo {
namespace {

using namespace scenario;

// Weekdays 18:00 to 20:00 only: the test clock stands at Monday 10:00.
void evening_hours(Settings& s) {
  // The active days stay at the factory value of Monday to Friday, so it is the hours alone that
  // keep Monday 10:00 out.
  s.schedule.enabled = true;
  s.schedule.start_time = "18:00";
  s.schedule.end_time = "20:00";
}

// The two events of a walk credit with the factory settings. Walk has the highest priority there,
// so the other three breaks are covered, listed in settings order; "auto-completed" stands for a
// completion with automatic set to true.
const std::vector<std::string> kWalkCredit = {"covered walk [blink,lookaway,posture]", "auto-completed walk"};

// Puts the events that must come first, such as a close or a resume, in front of the shared walk
// credit list.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TickScenario : public ::testing::TestWithParam<Scenario> {};

// One body serves both groups of scenarios below; the parameter carries the whole case, so a new
// case needs only a new Scenario entry with its own name.
TEST_P(TickScenario, ReportsEventsAndTimers) { play(GetParam()); }

// The starting timers sit just short of a limit, so that one tick decides the case. Blink at 298
// plus 2 reaches its interval of 300 and opens the heads-up; the tick at 5000 starts the break at
// its full 5 seconds, and 1 plus 4 seconds later it completes. In the fold case blink reaches 300
// while lookaway stands at 400 of 600, so 200 seconds remain and blink folds; 40 ticks of 5
// seconds then bring lookaway to 600. Posture and walk end at 201, because nothing accrues during
// the heads-up or the break.
INSTANTIATE_TEST_SUITE_P(
    Breaks, TickScenario,
    ::testing::Values(
        Scenario{.name = "heads_up_then_break_then_automatic_completion",
                 .elapsed = {{"blink", 298}},
                 .steps = {tick(0, 2, 0, {"warning blink []"}), tick(3000, 1, 0),
                           tick(5000, 1, 0, {"close-warning", "started blink []"}), tick(6000, 1, 0),
                           tick(10000, 4, 0, {"close-overlays", "covered blink []", "completed blink"})},
                 .after = "blink:0 lookaway:2 posture:2 walk:2 quiet:60"},
        Scenario{.name = "long_gap_ends_running_break",
                 .elapsed = {{"walk", 2699}},
                 .steps = {tick(0, 1, 0, {"warning walk [blink,lookaway,posture]"}),
                           tick(5000, 1, 0, {"close-warning", "started walk [blink,lookaway,posture]"}),
                           tick(3'600'000, 3600, 0,
                                {"close-overlays", "covered walk [blink,lookaway,posture]", "completed walk"})},
                 .after = "blink:0 lookaway:0 posture:0 walk:0 quiet:60"},
        Scenario{.name = "elapsed_outside_0_to_5_credits_nothing",
                 .steps = {tick(0, 6, 0), tick(6000, -1, 0), tick(7000, 5, 0), tick(12000, 5.5, 0)},
                 .after = "blink:5 lookaway:5 posture:5 walk:5 quiet:0"},
        Scenario{.name = "running_break_counts_elapsed_beyond_5",
                 .steps = {command(Op::start, 0, "lookaway", {"started lookaway [blink]"}), tick(6000, 6, 0),
                           tick(10000, 4, 0, {"close-overlays", "covered lookaway [blink]", "completed lookaway"})},
                 .after = "blink:0 lookaway:0 posture:0 walk:0 quiet:60"},
        Scenario{.name = "quiet_time_holds_heads_up",
                 .elapsed = {{"blink", 300}},
                 .steps = {tick(0, 5, 0), tick(5000, 5, 0, {"warning blink []"})},
                 .after = "blink:310 lookaway:10 posture:10 walk:10 quiet:0",
                 .quiet = 10},
        Scenario{.name = "bundles_refresh_during_quiet_time",
                 .elapsed = {{"blink", 300}, {"lookaway", 500}},
                 .steps = {tick(0, 1, 0, {"bundled blink>lookaway"})},
                 .after = "blink:301>lookaway lookaway:501 posture:1 walk:1 quiet:29",
                 .quiet = 30},
        Scenario{.name = "fold_within_240_seconds_then_reset_by_leader",
                 .elapsed = {{"blink", 299}, {"lookaway", 399}},
                 .steps = {tick(0, 1, 0, {"bundled blink>lookaway"}), run(1000, 40, 5, 0, {"warning lookaway [blink]"}),
                           tick(201000, 1, 0, {"close-warning", "started lookaway [blink]"}),
                           tick(211000, 10, 0, {"close-overlays", "covered lookaway [blink]", "completed lookaway"})},
                 .after = "blink:0 lookaway:0 posture:201 walk:201 quiet:60"},
        Scenario{.name = "no_fold_at_241_seconds",
                 .elapsed = {{"blink", 299}, {"lookaway", 358}},
                 .steps = {tick(0, 1, 0, {"warning blink []"})},
                 .after = "blink:300 lookaway:359 posture:1 walk:1 quiet:0"},
        Scenario{.name = "fold_leader_tie_goes_to_later_break",
                 .settings = factory_with([](Settings& s) { s.breaks[1].priority = 3; }),
                 .elapsed = {{"blink", 299}, {"lookaway", 500}, {"posture", 1700}},
                 .steps = {tick(0, 1, 0, {"bundled blink>posture"})}},
        Scenario{.name = "due_tie_goes_to_later_break_and_resets_both",
                 .settings = factory_with([](Settings& s) { s.breaks[0].priority = 2; }),
                 .elapsed = {{"blink", 300}, {"lookaway", 600}},
                 .steps = {tick(0, 1, 0, {"warning lookaway []"}),
                           tick(5000, 1, 0, {"close-warning", "started lookaway []"}),
                           tick(15000, 10, 0, {"close-overlays", "covered lookaway []", "completed lookaway"})},
                 .after = "blink:0 lookaway:0 posture:1 walk:1 quiet:60"},
        Scenario{.name = "completion_resets_disabled_and_lower_but_covers_enabled_only",
                 .settings = factory_with([](Settings& s) { s.breaks[1].enabled = false; }),
                 .elapsed = {{"blink", 100}, {"lookaway", 100}, {"posture", 1799}},
                 .steps = {tick(0, 1, 0, {"warning posture [blink]"}),
                           tick(5000, 1, 0, {"close-warning", "started posture [blink]"}),
                           tick(25000, 20, 0, {"close-overlays", "covered posture [blink]", "completed posture"})},
                 .after = "blink:0 lookaway:0 posture:0 walk:1 quiet:60"},
        Scenario{.name = "shield_holds_back_lower_breaks",
                 .elapsed = {{"blink", 300}, {"lookaway", 100}},
                 .steps = {snooze(0, "lookaway", 5,
                                  {"bundled blink>lookaway", "shield+ lookaway", "snoozed lookaway 5"}),
                           run(1000, 12, 5, 0)},
                 .after = "blink:360>lookaway lookaway:160~300000 posture:60 walk:60 quiet:0 shield:lookaway"},
        Scenario{.name = "snoozed_due_break_returns_when_snooze_ends",
                 .elapsed = {{"blink", 300}},
                 .steps = {tick(0, 1, 0, {"warning blink []"}),
                           snooze(1000, "blink", 1, {"close-warning", "shield+ blink", "snoozed blink 1"}),
                           run(2000, 12, 5, 0), tick(61000, 1, 0, {"warning blink []"})}},
        Scenario{
            .name = "snooze_shield_released_when_snoozed_break_completes",
            .elapsed = {{"lookaway", 598}, {"blink", 100}},
            .steps = {tick(0, 2, 0, {"warning lookaway [blink]"}),
                      snooze(1000, "lookaway", 5,
                             {"close-warning", "bundled blink>lookaway", "shield+ lookaway", "snoozed lookaway 5"}),
                      run(6000, 12, 5, 0), tick(301000, 1, 0, {"warning lookaway [blink]"}),
                      tick(306000, 1, 0, {"close-warning", "started lookaway [blink]"}),
                      tick(316000, 10, 0,
                           {"close-overlays", "shield- lookaway", "covered lookaway [blink]", "completed lookaway"})},
            .after = "blink:0 lookaway:0 posture:63 walk:63 quiet:60"}),
    CaseName{});

// Walk credit starts at 300 idle seconds, whatever the idle threshold is. With a threshold of 600,
// the ticks idle for 301 and 599 seconds still accrue 1 second each after the credit, which gives
// 2 on each timer and 58 of 60 quiet seconds; no second credit follows, because idle never fell
// below 300. With posture raised to priority 5, the credit closes its heads-up but leaves its
// timer at 1800, since walk has only priority 4. A pause, a disabled walk or a missing walk break
// prevents the credit; being outside active hours does not.
INSTANTIATE_TEST_SUITE_P(
    IdleAndHolding, TickScenario,
    ::testing::Values(
        Scenario{.name = "walk_credit_once_per_time_away",
                 .steps = {tick(0, 1, 299), tick(1000, 1, 300, kWalkCredit), tick(2000, 1, 301), tick(3000, 1, 10),
                           tick(4000, 1, 300, kWalkCredit)},
                 .after = "blink:0 lookaway:0 posture:0 walk:0 quiet:60"},
        Scenario{.name = "walk_credit_with_600_idle_threshold",
                 .settings = factory_with([](Settings& s) { s.experience.idle_threshold_secs = 600; }),
                 .steps = {tick(0, 1, 299), tick(1000, 1, 300, kWalkCredit), tick(2000, 1, 301), tick(3000, 1, 599),
                           tick(4000, 1, 600), tick(5000, 1, 700)},
                 .after = "blink:2 lookaway:2 posture:2 walk:2 quiet:58"},
        Scenario{.name = "walk_credit_closes_heads_up_of_more_important_break",
                 .settings = factory_with([](Settings& s) { s.breaks[2].priority = 5; }),
                 .elapsed = {{"posture", 1799}},
                 .steps = {tick(0, 1, 0, {"warning posture [blink,lookaway,walk]"}),
                           tick(1000, 1, 300,
                                {"close-warning", "covered walk [blink,lookaway]", "auto-completed walk"})},
                 .after = "blink:0 lookaway:0 posture:1800 walk:0 quiet:60"},
        Scenario{.name = "walk_credit_closes_running_break",
                 .steps = {command(Op::start, 0, "lookaway", {"started lookaway [blink]"}),
                           tick(1000, 1, 300, concat({"close-overlays"}, kWalkCredit))}},
        Scenario{.name = "walk_credit_releases_shield",
                 .steps = {snooze(0, "lookaway", 1,
                                  {"bundled blink>lookaway", "shield+ lookaway", "snoozed lookaway 1"}),
                           tick(1000, 1, 300, concat({"shield- lookaway"}, kWalkCredit))},
                 .after = "blink:0 lookaway:0 posture:0 walk:0 quiet:60"},
        Scenario{.name = "walk_credit_outside_hours_and_in_quiet_time",
                 .settings = factory_with(evening_hours),
                 .elapsed = {{"blink", 299}},
                 .steps = {tick(0, 1, 0), tick(1000, 1, 300, kWalkCredit), tick(2000, 1, 0)},
                 .after = "blink:0 lookaway:0 posture:0 walk:0 quiet:60",
                 .quiet = 30},
        Scenario{.name = "no_walk_credit_while_paused",
                 .steps = {command(Op::pause, 0, "indefinite", {"paused until resumed"}), tick(1000, 1, 300)}},
        Scenario{.name = "no_walk_credit_when_walk_disabled",
                 .settings = factory_with([](Settings& s) { s.breaks[3].enabled = false; }),
                 .steps = {tick(0, 1, 300)}},
        Scenario{.name = "no_walk_credit_without_walk_break",
                 .settings = factory_with([](Settings& s) { s.breaks.pop_back(); }),
                 .steps = {tick(0, 1, 300)}},
        Scenario{.name = "pause_ending_with_walk_credit_reports_resume_first",
                 .steps = {command(Op::pause, 0, "15m", {"paused 15 minutes"}), tick(899'999, 1, 300),
                           tick(900'000, 1, 300, concat({"resumed"}, kWalkCredit))}},
        Scenario{.name = "timed_pause_holds_then_expires",
                 .steps = {command(Op::pause, 0, "1h", {"paused 1 hour"}), tick(1000, 1, 0), tick(3'599'999, 1, 0),
                           tick(3'600'000, 1, 0, {"resumed"})},
                 .after = "blink:1 lookaway:1 posture:1 walk:1 quiet:0"},
        Scenario{.name = "outside_active_hours_holds_everything",
                 .settings = factory_with(evening_hours),
                 .elapsed = {{"blink", 299}, {"lookaway", 500}},
                 .steps = {tick(0, 1, 0)},
                 .after = "blink:299 lookaway:500 posture:0 walk:0 quiet:10",
                 .quiet = 10},
        Scenario{.name = "idle_at_threshold_holds_timers",
                 .elapsed = {{"blink", 200}},
                 .steps = {tick(0, 1, 59), tick(1000, 1, 60)},
                 .after = "blink:201 lookaway:1 posture:1 walk:1 quiet:0"}),
    CaseName{});

// Follows one lookaway break from the heads-up into its countdown and reads the fields that the
// event texts leave out.
TEST(SchedulerTick, HeadsUpEndsWarningSecondsLaterAndBreakCountsDownRoundedUp) {
  // The hours check in tick turns the clock into local time, so the zone is fixed to keep the
  // result the same on each machine.
  use_utc();
  FixedWallClock clock(kT0);
  PersistedState state = PersistedState::defaults_at(kT0);
  // Exactly the interval of 600 seconds, so lookaway is due even on a tick that adds no time.
  state.timers["lookaway"].active_elapsed_secs = 600;
  Scheduler scheduler(Settings::defaults(), state, clock);

  // An elapsed time of 0 is within the credited range and still reaches the search for a due
  // break.
  const auto shown = scheduler.tick(kT0, 0, 0);
  ASSERT_EQ(shown.size(), 1u);
  const BreakWarning& warning = std::get<EngineEvent::WarningShown>(shown[0].value).warning;
  // The factory warning lasts 5 seconds, which is 5000 milliseconds.
  EXPECT_EQ(warning.ends_at_epoch_ms, kT0 + 5000);
  // Names here, not ids: only blink has a lower priority than lookaway.
  EXPECT_EQ(warning.covered_break_names, std::vector<std::string>{"Blink"});
  EXPECT_EQ(scheduler.warning(), warning);

  // The deadline is reached exactly, which is enough to start the break.
  const auto started = scheduler.tick(kT0 + 5000, 1, 0);
  // Closing the heads-up comes first, so the started break is at index 1.
  ASSERT_EQ(started.size(), 2u);
  const ActiveBreak& active = std::get<EngineEvent::BreakStarted>(started[1].value).active_break;
  EXPECT_EQ(active.started_at_epoch_ms, kT0 + 5000);
  // Ending early is possible 8 seconds into this break of 10 seconds.
  EXPECT_EQ(active.end_early_at_epoch_ms, kT0 + 5000 + 8000);
  // The second passed to the starting tick is not taken off the new break.
  EXPECT_EQ(active.remaining_secs, 10u);
  EXPECT_FALSE(scheduler.warning().has_value());

  // Too short a step to change the shown number: 10 less 0.4 leaves 9.6.
  scheduler.tick(kT0 + 5500, 0.4, 0);
  EXPECT_EQ(scheduler.active_break()->remaining_secs, 10u);  // 9.6 rounds up
  EXPECT_DOUBLE_EQ(scheduler.active_remaining_secs(), 9.6);
  // Now 8.6 seconds are left, shown as 9.
  scheduler.tick(kT0 + 6500, 1.0, 0);
  EXPECT_EQ(scheduler.active_break()->remaining_secs, 9u);
}

// The constructor alone has to repair the state, as no tick is run here.
TEST(SchedulerTick, NewSchedulerNormalisesItsState) {
  FixedWallClock clock(kT0);
  PersistedState state = PersistedState::defaults_at(kT0);
  // An old version number, a timer for a break that is not in the settings and a fold into that
  // same break: three things normalize has to put right.
  state.schema_version = 1;
  state.timers["gone"] = TimerRuntime{};
  state.timers["blink"].bundled_into = "gone";
  Scheduler scheduler(Settings::defaults(), state, clock);
  // The text shows neither the "gone" timer nor a fold behind blink.
  EXPECT_EQ(describe(scheduler.state()), "blink:0 lookaway:0 posture:0 walk:0 quiet:0");
  // This is the version of the persisted state, which is counted apart from the settings schema
  // version 3.
  EXPECT_EQ(scheduler.state().schema_version, 2u);
  // Nothing is open or already credited in a new scheduler, whatever the state it was given.
  EXPECT_FALSE(scheduler.warning() || scheduler.active_break() || scheduler.walk_credited());
  EXPECT_EQ(scheduler.last_idle_secs(), 0u);
}

// Reading copes with a missing timer by treating it as 0 elapsed seconds; only an accruing tick
// puts one in the map.
TEST(SchedulerTick, MissingTimerIsCreatedByTheFirstAccruingTick) {
  use_utc();
  FixedWallClock clock(kT0);
  Scheduler scheduler(Settings::defaults(), PersistedState::defaults_at(kT0), clock);
  // Removed after construction, so that normalize has no chance to touch the gap.
  scheduler.state().timers.erase("blink");
  EXPECT_EQ(scheduler.snapshot(kT0).timers[0].remaining_secs, 300u);  // looked up, not made
  EXPECT_FALSE(scheduler.state().timers.contains("blink"));
  // The new blink timer starts from 0 and gets the same 2 seconds as the others.
  scheduler.tick(kT0, 2, 0);
  EXPECT_EQ(describe(scheduler.state()), "blink:2 lookaway:2 posture:2 walk:2 quiet:0");
}

// The list order is checked with priorities that differ from the order in the settings.
TEST(SchedulerTick, CoveredBreaksAreEnabledLowerBreaksByAscendingPriority) {
  Settings s = Settings::defaults();
  // Blink and posture now tie at 3 and must keep their settings order, while lookaway moves to the
  // front with 1.
  s.breaks[0].priority = 3;  // blink
  s.breaks[1].priority = 1;  // lookaway
  s.breaks[2].priority = 3;  // posture
  // Its priority of 1 is low enough to be covered, so only the false for enabled keeps it out.
  s.breaks.push_back({"stretch", "Stretch", 900, 30, 1, false, "sun", "Reach up."});
  const CoveredBreaks covered = Scheduler::covered_breaks(s.breaks, 4);
  EXPECT_EQ(covered.ids, (std::vector<std::string>{"lookaway", "blink", "posture"}));
  EXPECT_EQ(covered.names, (std::vector<std::string>{"Look Away", "Blink", "Correct Posture"}));
  // The comparison is strict: lookaway has priority 1 itself and nothing lies below it.
  EXPECT_TRUE(Scheduler::covered_breaks(s.breaks, 1).ids.empty());
}

}  // namespace
}  // namespace zembo
