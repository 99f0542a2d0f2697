/*
 * Lets a scheduler test be written as a table row and played back. A Scenario gives the settings,
 * starting timers and quiet time; play builds a Scheduler from it, moves the fixed clock to each
 * Step's time and hands the step to apply, which calls the matching method. The describe overloads
 * turn events and state into short text, which play compares with what the step and the scenario
 * expect. A step that fails must also leave the state text and the presence of a heads-up or break
 * unchanged.
 */
#pragma once

// Scenario tables for the scheduler tests: a starting settings and state, a
// list of ticks and commands at given times, and what each must report.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/scheduler/scheduler.h"

namespace zembo::scenario {

// Monday 2 March 2026, 10:00:00 UTC; the tests run with TZ=UTC.
inline constexpr std::int64_t kT0 = 1'772'445'600'000;

// setenv only changes the variable; tzset makes the C library read it, which localtime_r is not
// required to do itself. The change applies to the whole process and stays after the test.
inline void use_utc() {
  setenv("TZ", "UTC", 1);
  tzset();
}

// One event as a short line: "warning blink [covers]", "bundled blink>lookaway", ...
inline std::string describe(const EngineEvent& event) {
  // std::visit needs an overload for each type the event can hold, so a new event type does not
  // compile until it gets its text here.
  struct Describe {
    static std::string join(const std::vector<std::string>& ids) {
      std::string out;
      // The comma goes in front of an id once there is text, so blink and lookaway give
      // "[blink,lookaway]". An empty list gives "[]", which expected texts have to spell out, as
      // in "warning blink []".
      for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
      return "[" + out + "]";
    }
    std::string operator()(const EngineEvent::WarningShown& e) const {
      return "warning " + e.warning.break_id + " " + join(e.warning.covered_break_ids);
    }
    std::string operator()(const EngineEvent::BreakStarted& e) const {
      return "started " + e.active_break.break_id + " " + join(e.active_break.covered_break_ids);
    }
    std::string operator()(const EngineEvent::BreakCompleted& e) const {
      return (e.automatic ? "auto-completed " : "completed ") + e.break_id;
    }
    std::string operator()(const EngineEvent::BreakSkipped& e) const { return "skipped " + e.break_id; }
    std::string operator()(const EngineEvent::BreakSnoozed& e) const {
      return "snoozed " + e.break_id + " " + std::to_string(e.minutes);
    }
    std::string operator()(const EngineEvent::BreakBundled& e) const {
      return "bundled " + e.break_id + ">" + e.into_break_id;
    }
    std::string operator()(const EngineEvent::PriorityShieldStarted& e) const { return "shield+ " + e.break_id; }
    std::string operator()(const EngineEvent::PriorityShieldReleased& e) const { return "shield- " + e.break_id; }
    std::string operator()(const EngineEvent::BreaksCovered& e) const {
      return "covered " + e.break_id + " " + join(e.covered_break_ids);
    }
    std::string operator()(const EngineEvent::CloseWarning&) const { return "close-warning"; }
    std::string operator()(const EngineEvent::CloseOverlays&) const { return "close-overlays"; }
    std::string operator()(const EngineEvent::AppPaused& e) const { return "paused " + e.label; }
    std::string operator()(const EngineEvent::AppResumed&) const { return "resumed"; }
  };
  return std::visit(Describe{}, event.value);
}

inline std::vector<std::string> describe(const std::vector<EngineEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(describe(e));
  return out;
}

// The state as one line: "blink:12>lookaway~301000 walk:0 quiet:60 shield:x pause:900000|forever".
// Times are offsets from kT0 in milliseconds.
inline std::string describe(const PersistedState& state) {
  std::ostringstream out;
  for (const auto& [id, t] : state.timers) {
    // The stream prints doubles with six significant digits: 2699.5 appears in full, 1234567 as
    // 1.23457e+06. Expected texts must use that form.
    out << id << ':' << t.active_elapsed_secs;
    if (t.bundled_into) out << '>' << *t.bundled_into;
    if (t.snoozed_until_epoch_ms) out << '~' << (*t.snoozed_until_epoch_ms - kT0);
    out << ' ';
  }
  out << "quiet:" << state.quiet_remaining_secs;
  if (state.priority_shield_break_id) out << " shield:" << *state.priority_shield_break_id;
  if (state.paused_until_epoch_ms) out << " pause:" << (*state.paused_until_epoch_ms - kT0);
  if (state.paused_indefinitely) out << " pause:forever";
  return out.str();
}

// The factory settings with one change.
inline Settings factory_with(void (*change)(Settings&)) {
  // The change is a plain function pointer, so a lambda passed here can't capture local variables.
  Settings s = Settings::defaults();
  change(s);
  return s;
}

// Names parameterised cases after their `name` member.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    // GoogleTest accepts letters, digits and underscores in these names and needs them to be
    // unique within a suite.
    return info.param.name;
  }
};

enum class Op { tick, run, start, complete, skip, snooze, pause, resume, replace };

// One row of a scenario. The helpers below fill it with designated initialisers, which must follow
// the declaration order, so moving a field here means editing them too.
struct Step {
  Op op = Op::tick;
  std::int64_t at_ms = 0;  // offset from kT0; also where the wall clock stands
  // Seconds handed to tick as measured time. They are independent of at_ms, so a step can let the
  // two disagree.
  double elapsed = 1.0;
  std::uint64_t idle = 0;
  int count = 1;  // run: this many ticks, `elapsed` seconds apart
  std::string arg{};
  std::uint64_t minutes = 0;
  std::optional<Settings> settings{};
  std::vector<std::string> events{};
  std::string error{};  // a command that must fail with this text
};

inline Step tick(std::int64_t at_ms, double elapsed, std::uint64_t idle, std::vector<std::string> events = {}) {
  return Step{.op = Op::tick, .at_ms = at_ms, .elapsed = elapsed, .idle = idle, .events = std::move(events)};
}
// `count` ticks of `elapsed` seconds, the first at `at_ms`; `events` is what
// they report together.
inline Step run(std::int64_t at_ms, int count, double elapsed, std::uint64_t idle,
                std::vector<std::string> events = {}) {
  return Step{
      .op = Op::run, .at_ms = at_ms, .elapsed = elapsed, .idle = idle, .count = count, .events = std::move(events)};
}
// A step that expects an error needs an empty event list, because apply returns no events for a
// failed command.
inline Step command(Op op, std::int64_t at_ms, std::string arg, std::vector<std::string> events,
                    std::string error = "") {
  return Step{.op = op, .at_ms = at_ms, .arg = std::move(arg), .events = std::move(events), .error = std::move(error)};
}
inline Step snooze(std::int64_t at_ms, std::string id, std::uint64_t minutes, std::vector<std::string> events,
                   std::string error = "") {
  Step s = command(Op::snooze, at_ms, std::move(id), std::move(events), std::move(error));
  s.minutes = minutes;
  return s;
}
// at_ms stays 0, so play sets the clock back to kT0 for this step even when the steps before it
// were later.
inline Step replace(Settings settings, std::string error = "") {
  return Step{.op = Op::replace, .settings = std::move(settings), .error = std::move(error)};
}

struct Scenario {
  const char* name;
  Settings settings = Settings::defaults();
  std::map<std::string, double> elapsed{};  // starting timers
  std::vector<Step> steps{};
  std::string after{};  // describe(state) at the end; empty: not checked
  double quiet = 0.0;

  // GoogleTest prints the parameter through this function; without it the output would show the
  // raw bytes of the struct.
  friend void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
};

// Runs one command step; the state must not change when it fails.
inline std::vector<std::string> apply(Scheduler& scheduler, const Step& step, std::string& error) {
  const std::int64_t now = kT0 + step.at_ms;
  // Starts as a success with no events, so an Op without a case below would look like a command
  // that did nothing.
  std::expected<Scheduler::Events, std::string> result;
  switch (step.op) {
    case Op::start: result = scheduler.start_break(step.arg, now); break;
    case Op::complete: result = scheduler.complete_break(step.arg, now); break;
    case Op::skip: result = scheduler.skip_break(step.arg); break;
    case Op::snooze: result = scheduler.snooze_break(step.arg, step.minutes, now); break;
    case Op::pause: result = scheduler.pause(step.arg, now); break;
    case Op::resume: result = scheduler.resume(); break;
    case Op::replace: {
      // The result carries no events and has its own type, so it is translated into the common
      // one. step.settings must hold a value here, which the replace helper sees to.
      const auto replaced = scheduler.replace_settings(*step.settings);
      if (!replaced) result = std::unexpected(replaced.error());
      else result = Scheduler::Events{};
      break;
    }
    case Op::tick:
    case Op::run: {
      Scheduler::Events all;
      for (int i = 0; i < step.count; ++i) {
        // Tick i happens i times `elapsed` after the step's time: three ticks of 0.5 seconds from
        // 1000 ms fall at 1000, 1500 and 2000. The wall clock does not move along, since play sets
        // it once per step.
        const auto at = now + static_cast<std::int64_t>(i * step.elapsed * 1000);
        for (auto& e : scheduler.tick(at, step.elapsed, step.idle)) all.push_back(std::move(e));
      }
      result = std::move(all);
      break;
    }
  }
  if (!result) {
    error = result.error();
    return {};
  }
  return describe(*result);
}

inline void play(const Scenario& s) {
  use_utc();
  FixedWallClock clock(kT0);
  PersistedState state = PersistedState::defaults_at(kT0);
  // Timers the scenario doesn't name keep their values from defaults_at.
  for (const auto& [id, elapsed] : s.elapsed) state.timers[id].active_elapsed_secs = elapsed;
  state.quiet_remaining_secs = s.quiet;
  Scheduler scheduler(s.settings, state, clock);
  for (std::size_t i = 0; i < s.steps.size(); ++i) {
    const Step& step = s.steps[i];
    clock.set(kT0 + step.at_ms);
    const std::string before = describe(scheduler.state());
    const bool had_warning = scheduler.warning().has_value();
    const bool had_break = scheduler.active_break().has_value();
    std::string error;
    const auto events = apply(scheduler, step, error);
    // Compared on success too, where both texts are empty. EXPECT lets the later steps run, so
    // start with the first step reported; the others may follow from it.
    EXPECT_EQ(error, step.error) << "step " << i;
    EXPECT_EQ(events, step.events) << "step " << i;
    if (!error.empty()) {
      EXPECT_EQ(describe(scheduler.state()), before) << "failed step " << i << " changed the state";
      EXPECT_EQ(scheduler.warning().has_value(), had_warning) << "step " << i;
      EXPECT_EQ(scheduler.active_break().has_value(), had_break) << "step " << i;
    }
  }
  // Checked once, after the last step, so it sees the combined effect of the whole list.
  if (!s.after.empty()) {
    EXPECT_EQ(describe(scheduler.state()), s.after);
  }
}

}  // namespace zembo::scenario
