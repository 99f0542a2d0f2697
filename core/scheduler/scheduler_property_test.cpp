/*
 * Checks rules that must hold for the scheduler whatever happens to it, instead of fixed expected
 * outputs. The first test feeds a Scheduler built from random_settings a random mix of ticks and
 * commands, calls check_invariants after every step, and compares the state with a copy when a
 * command failed. The second test loads a state with values at the edges of their types and takes
 * it through snapshots, ticks and commands at extreme times. The random engine is passed by
 * reference, so the whole first test draws from one sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>

#include "core/scheduler/scheduler_scenario.h"

namespace zembo {
namespace {

using namespace scenario;

// Settings a user could save: the factory breaks reshuffled, some removed,
// one added.
Settings random_settings(std::mt19937& rng) {
  Settings s = Settings::defaults();
  std::uniform_int_distribution<int> coin(0, 3);
  std::uniform_int_distribution<int> priority(1, 4);
  const std::uint64_t intervals[] = {60, 90, 300, 600};
  const std::uint64_t durations[] = {3, 5, 20};
  // Each field changes with a chance of one in four. There are four intervals, so coin indexes
  // them directly; there are three durations, so the draw wraps with % 3, and 3 seconds, hit by
  // draws 0 and 3, comes up twice as often as 5 or 20.
  for (auto& b : s.breaks) {
    if (coin(rng) == 0) b.enabled = !b.enabled;
    if (coin(rng) == 0) b.priority = static_cast<std::uint8_t>(priority(rng));
    if (coin(rng) == 0) b.interval_secs = intervals[coin(rng)];
    if (coin(rng) == 0) b.duration_secs = durations[coin(rng) % 3];
  }
  // Removal comes before the addition, while the list still holds the four factory breaks that a
  // draw of 0 to 3 can index. A shorter factory list would need a smaller range here.
  if (coin(rng) == 0) s.breaks.erase(s.breaks.begin() + coin(rng));
  if (coin(rng) == 0) s.breaks.push_back({"stretch", "Stretch", 60, 3, 2, true, "sun", "Reach up."});
  return s;
}

// The ASSERT macros return from this function alone, so a caller has to test HasFatalFailure
// afterwards to stop as well.
void check_invariants(const Scheduler& scheduler, std::int64_t now) {
  const Settings& settings = scheduler.settings();
  const PersistedState& state = scheduler.state();
  ASSERT_FALSE(scheduler.warning() && scheduler.active_break()) << "heads-up and break at once";

  std::set<std::string> ids;
  for (const auto& b : settings.breaks) ids.insert(b.id);
  std::set<std::string> timer_ids;
  for (const auto& [id, timer] : state.timers) {
    timer_ids.insert(id);
    ASSERT_GE(timer.active_elapsed_secs, 0.0) << id;
    if (timer.bundled_into) {
      ASSERT_TRUE(ids.contains(*timer.bundled_into)) << id << " dangles";
    }
    // An empty optional differs from every string, so a timer that isn't folded passes.
    ASSERT_NE(timer.bundled_into, id) << id << " folded into itself";
  }
  // A break without a timer fails here, and so does a timer left over from settings that have been
  // replaced.
  ASSERT_EQ(timer_ids, ids);
  ASSERT_GE(state.quiet_remaining_secs, 0.0);
  // 180 is kQuietAfterSkipSecs, the longer of the two quiet times in the rules; raising that
  // constant means raising this bound.
  ASSERT_LE(state.quiet_remaining_secs, 180.0);
  if (state.priority_shield_break_id) {
    ASSERT_TRUE(ids.contains(*state.priority_shield_break_id));
  }

  if (const auto& active = scheduler.active_break()) {
    ASSERT_GE(scheduler.active_remaining_secs(), 0.0);
    ASSERT_LE(active->remaining_secs, active->duration_secs);
  }

  const RuntimeSnapshot snapshot = scheduler.snapshot(now);
  ASSERT_EQ(snapshot.timers.size(), settings.breaks.size());
  for (const auto& t : snapshot.timers) {
    ASSERT_GE(t.progress, 0.0);
    ASSERT_LE(t.progress, 1.0);
  }
  // Equal priorities pass, since the comparison is strict.
  ASSERT_TRUE(std::is_sorted(snapshot.timers.begin(), snapshot.timers.end(),
                             [](const auto& a, const auto& b) { return a.priority < b.priority; }));
}

TEST(SchedulerProperties, RandomTicksAndCommandsKeepTheInvariants) {
  use_utc();
  // The fixed seed makes a failing run repeat with the same standard library. Adding or removing a
  // draw shifts the ones after it.
  std::mt19937 rng(20260302);
  // Four zeros out of eleven make an active user the most frequent case. Others sit at limits: 59
  // and 60 at the factory idle threshold, 299 to 301 at kWalkCreditIdleSecs.
  const std::uint64_t idles[] = {0, 0, 0, 0, 10, 59, 60, 299, 300, 301, 700};
  const char* modes[] = {"15m", "1h", "today", "indefinite", "2h"};
  const char* ids[] = {"blink", "lookaway", "posture", "walk", "stretch", "nope"};
  const std::uint64_t minutes[] = {1, 5, 10, 2};

  for (int run = 0; run < 40; ++run) {
    // Starts lie a seventh of a day apart, about 3 hours 26 minutes, so the 40 runs cover seven
    // times of day over more than five days.
    std::int64_t now = kT0 + run * 86'400'000LL / 7;
    FixedWallClock clock(now);
    Scheduler scheduler(random_settings(rng), PersistedState::defaults_at(now), clock);
    for (int step = 0; step < 300; ++step) {
      now += std::uniform_int_distribution<std::int64_t>(0, 6000)(rng);
      clock.set(now);
      const int op = std::uniform_int_distribution<int>(0, 99)(rng);
      const char* id = ids[std::uniform_int_distribution<int>(0, 5)(rng)];

      // Copies, not references, because the step below may change what the scheduler holds.
      const PersistedState state_before = scheduler.state();
      const auto warning_before = scheduler.warning();
      const auto break_before = scheduler.active_break();
      std::optional<std::string> error;
      // Generic because replace_settings returns a different result type from the other commands.
      const auto keep_error = [&](const auto& result) {
        if (!result) error = result.error();
      };
      if (op < 80) {
        // The shell's monotonic clock never goes back; beyond 5 seconds is a long gap.
        const double elapsed = std::uniform_real_distribution<double>(0.0, 7.0)(rng);
        scheduler.tick(now, elapsed, idles[std::uniform_int_distribution<int>(0, 10)(rng)]);
      } else if (op < 83) {
        keep_error(scheduler.start_break(id, now));
      } else if (op < 87) {
        // Aims at the running break so that a completion can succeed; with none running, the
        // random id goes in instead.
        const std::string running = scheduler.active_break() ? scheduler.active_break()->break_id : id;
        keep_error(scheduler.complete_break(running, now));
      } else if (op < 90) {
        keep_error(scheduler.skip_break(id));
      } else if (op < 94) {
        keep_error(scheduler.snooze_break(id, minutes[std::uniform_int_distribution<int>(0, 3)(rng)], now));
      } else if (op < 96) {
        keep_error(scheduler.pause(modes[std::uniform_int_distribution<int>(0, 4)(rng)], now));
      } else if (op < 97) {
        scheduler.resume();
      } else if (op < 99) {
        keep_error(scheduler.replace_settings(random_settings(rng)));
      } else {
        scheduler.restart_warning_countdown(now);
        scheduler.restart_active_countdown(now);
      }
      if (error) {
        ASSERT_EQ(scheduler.state(), state_before) << *error;
        ASSERT_EQ(scheduler.warning(), warning_before) << *error;
        ASSERT_EQ(scheduler.active_break(), break_before) << *error;
      }
      check_invariants(scheduler, now);
      if (HasFatalFailure()) {
        FAIL() << "run " << run << " step " << step << " op " << op << " id " << id;
      }
    }
  }
}

// A state file can hold any value its types allow. None of them may lead to
// undefined behaviour (the sanitizers of the test build would stop here).
TEST(SchedulerProperties, HostileStateValuesSaturate) {
  use_utc();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const std::string text = R"({"schemaVersion":1,"timers":{)"
                           R"("blink":{"activeElapsedSecs":1e308,"snoozedUntilEpochMs":9223372036854775807},)"
                           R"("lookaway":{"activeElapsedSecs":-1e308,"snoozedUntilEpochMs":-9223372036854775808},)"
                           R"("posture":{"activeElapsedSecs":1.7976931348623157e308},)"
                           R"("walk":{"activeElapsedSecs":-1.7976931348623157e308}},)"
                           R"("pausedUntilEpochMs":-9223372036854775808,"pausedIndefinitely":false,)"
                           R"("quietRemainingSecs":1e308,"graceUntilEpochMs":-9223372036854775808,"lastSavedAt":""})";
  auto state = PersistedState::from_json_text(text);
  ASSERT_TRUE(state.has_value()) << state.error().message;

  // The wall clock is the system's; only the file and the `now` given vary.
  FixedWallClock clock(kT0);
  for (const std::int64_t now : {kMin, std::int64_t{-1}, kT0, kMax}) {
    Scheduler scheduler(Settings::defaults(), *state, clock);
    EXPECT_EQ(scheduler.state().quiet_remaining_secs, 0.0);  // the grace end lies in the past

    RuntimeSnapshot snapshot = scheduler.snapshot(now);
    EXPECT_FALSE(json::to_compact_text(snapshot).empty());
    // The stored pause end is the lowest 64-bit value, for which pause_end_label returns no text.
    EXPECT_EQ(snapshot.pause_label, std::nullopt);
    for (const auto& t : snapshot.timers) {
      if (t.id == "lookaway") {
        // 600 - (-1e308) is still about 1e308, far above the 64-bit range, so rounding up has to
        // stop at the largest value.
        EXPECT_EQ(t.remaining_secs, std::numeric_limits<std::uint64_t>::max());
      }
    }

    scheduler.state().paused_until_epoch_ms = kMax;
    scheduler.state().quiet_remaining_secs = 1e308;
    snapshot = scheduler.snapshot(now);
    EXPECT_EQ(snapshot.quiet_remaining_secs, std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(snapshot.pause_label.has_value());
    // Takes back the two values planted above so that they don't reach the tick and the commands
    // below.
    scheduler.state().paused_until_epoch_ms.reset();
    scheduler.state().quiet_remaining_secs = 0;

    scheduler.tick(now, 5, 0);
    // With `now` at kMax, adding ten minutes does not fit in 64 bits; the command must still
    // succeed.
    ASSERT_TRUE(scheduler.snooze_break("walk", 10, now).has_value());
    ASSERT_TRUE(scheduler.pause("1h", now).has_value());
    ASSERT_TRUE(scheduler.pause("15m", now).has_value());
    ASSERT_TRUE(scheduler.start_break("walk", now).has_value());
    scheduler.restart_active_countdown(now);
    // 1e308 is far above kMaxCreditSecs, and NaN makes every ordered comparison false. After both,
    // the snapshot must still turn into JSON.
    scheduler.tick(now, 1e308, 0);
    scheduler.tick(now, std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_FALSE(json::to_compact_text(scheduler.snapshot(now)).empty());
  }
}

}  // namespace
}  // namespace zembo
