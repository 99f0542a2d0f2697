#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scheduler/engine_event.h"
#include "core/scheduler/runtime_snapshot.h"
#include "core/settings/settings.h"
#include "core/state/persisted_state.h"
#include "core/time/wall_clock.h"

namespace zembo {

// The ids and names of the breaks a break covers, in ascending priority.
struct CoveredBreaks {
  std::vector<std::string> ids;
  std::vector<std::string> names;

  friend bool operator==(const CoveredBreaks&, const CoveredBreaks&) = default;
};

// The break state machine. It is given now (UTC epoch ms), the seconds since
// the previous step and the idle seconds by its caller; the only clock it
// reads itself is the injected wall clock, for the local active hours and the
// end of the local day. It owns no thread or lock and does no I/O: the shell
// calls it one operation at a time under its scheduler lock.
//
// Every operation either returns its events in the order the shell applies
// them, or fails with the text for the page and changes nothing.
class Scheduler {
 public:
  using Events = std::vector<EngineEvent>;
  template <class T>
  using Result = std::expected<T, std::string>;

  // Brings `state` in line with `settings`; no heads-up, no running break.
  // `clock` must outlive the scheduler.
  Scheduler(Settings settings, PersistedState state, const WallClock& clock);

  // One step: timers, heads-up, break countdown, bundles, walk credit.
  Events tick(std::int64_t now_epoch_ms, double elapsed_secs, std::uint64_t idle_secs);

  Result<Events> start_break(std::string_view break_id, std::int64_t now_epoch_ms);
  // Ends the running break early, from 80 % of its duration on.
  Result<Events> complete_break(std::string_view break_id, std::int64_t now_epoch_ms);
  Result<Events> skip_break(std::string_view break_id);
  Result<Events> snooze_break(std::string_view break_id, std::uint64_t minutes, std::int64_t now_epoch_ms);
  // "15m", "1h", "today" or "indefinite".
  Result<Events> pause(std::string_view mode, std::int64_t now_epoch_ms);
  Events resume();
  Result<void> replace_settings(Settings settings);

  // Called once the heads-up or the overlays are on screen, so each lasts its
  // full time there.
  std::optional<BreakWarning> restart_warning_countdown(std::int64_t now_epoch_ms);
  std::optional<ActiveBreak> restart_active_countdown(std::int64_t now_epoch_ms);

  TimerSnapshot timer_snapshot(const BreakDefinition& definition, std::int64_t now_epoch_ms) const;
  RuntimeSnapshot snapshot(std::int64_t now_epoch_ms) const;

  // The enabled breaks below `priority`, by ascending priority (stable).
  static CoveredBreaks covered_breaks(const std::vector<BreakDefinition>& breaks, std::uint8_t priority);

  const Settings& settings() const { return settings_; }
  const PersistedState& state() const { return state_; }
  // The shell stamps `last_saved_at` here before it saves a copy.
  PersistedState& state() { return state_; }
  const std::optional<BreakWarning>& warning() const { return warning_; }
  const std::optional<ActiveBreak>& active_break() const { return active_break_; }
  double active_remaining_secs() const { return active_remaining_secs_; }
  std::uint64_t last_idle_secs() const { return last_idle_secs_; }
  bool walk_credited() const { return walk_credited_; }

 private:
  std::optional<EngineEvent> start_internal(std::string_view break_id, std::int64_t now_epoch_ms);
  // Resets the timers a completed break counts for; gives the enabled ones
  // below it in settings order.
  std::vector<std::string> complete_internal(std::string_view break_id);
  // The shield that completing `break_id` releases; asked before
  // `complete_internal`, which clears it by the same rule.
  std::optional<std::string> shield_released_by(std::string_view break_id) const;
  // Release, covered and completed events of a break that counts as taken.
  void credit_completion(const std::string& break_id, bool automatic, Events& events);
  void refresh_bundles(const BreakDefinition* shield, Events& events);
  const BreakDefinition* highest_due(std::int64_t now_epoch_ms, const BreakDefinition* shield) const;
  const BreakDefinition* shield_in_force() const;
  // The timer of a break, made with its defaults when missing.
  TimerRuntime& timer_entry(const std::string& break_id);
  const TimerRuntime* find_timer(const std::string& break_id) const;
  bool snoozed_at(const TimerRuntime* timer, std::int64_t now_epoch_ms) const;
  bool paused_at(std::int64_t now_epoch_ms) const;
  bool schedule_active_now() const;
  void drop_warning_and_break(Events& events);

  Settings settings_;
  PersistedState state_;
  std::optional<BreakWarning> warning_;
  std::optional<ActiveBreak> active_break_;
  double active_remaining_secs_ = 0.0;
  std::uint64_t last_idle_secs_ = 0;
  bool walk_credited_ = false;
  const WallClock* clock_;
};

}  // namespace zembo
