/*
 * Defines the state records sent to the pages and the tables that give their JSON field names. A
 * RuntimeSnapshot holds the list of timers and, when present, the pending warning and the running
 * break, so one value carries the whole state. Each record has a RecordSpec below that pairs a
 * JSON key with a member pointer for the JSON codec. A change to a member therefore concerns both
 * the struct and its table. Moments are signed epoch milliseconds, while lengths of time are
 * unsigned whole seconds.
 */
#pragma once

// What the pages see of the break scheduler. These records only travel from
// the host to the pages, as compact JSON text (`json::to_compact_text`).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_codec.h"

namespace zembo {

// The pending heads-up of a break that has come due.
struct BreakWarning {
  // The records are aggregates and can be filled by position, so inserting or reordering members
  // shifts the values of such initializers, in some cases without a compile error.
  std::string break_id;
  std::string name;
  std::int64_t ends_at_epoch_ms = 0;  // when the heads-up ends and the break starts
  std::string accent;
  std::string guidance;
  std::vector<std::string> covered_break_ids;  // lower priorities, ascending
  // Display names for the ids above: the id "blink" goes with the name "Blink".
  std::vector<std::string> covered_break_names;

  friend bool operator==(const BreakWarning&, const BreakWarning&) = default;
};

// The running break.
struct ActiveBreak {
  std::string break_id;
  std::string name;
  std::uint64_t duration_secs = 0;
  // With 11.2 seconds left this is 12, so it reaches 0 only when no time is left.
  std::uint64_t remaining_secs = 0;  // whole seconds left, rounded up
  std::int64_t started_at_epoch_ms = 0;
  // Equal to the start time when the controls are available at once.
  std::int64_t controls_unlock_at_epoch_ms = 0;  // the controls are there from the start
  // A 300-second break that starts at 1 ms can end early from 1 + 240000 = 240001 ms.
  std::int64_t end_early_at_epoch_ms = 0;        // after 80 % of the duration
  std::string accent;
  std::string guidance;
  std::vector<std::string> covered_break_ids;
  std::vector<std::string> covered_break_names;

  friend bool operator==(const ActiveBreak&, const ActiveBreak&) = default;
};

// One break timer.
struct TimerSnapshot {
  std::string id;
  std::string name;
  bool enabled = false;
  std::uint8_t priority = 0;
  std::uint64_t interval_secs = 0;
  std::uint64_t duration_secs = 0;
  std::uint64_t remaining_secs = 0;  // until due, or until the snooze ends
  // A fraction, not a percentage: halfway is 0.5.
  double progress = 0.0;             // 0 to 1
  std::string accent;
  std::string guidance;
  bool snoozed = false;
  // Holds a value only while this timer's break is bundled into another one.
  std::optional<std::string> bundled_into;

  // Compares every member, `progress` included, so a tiny difference in that double makes two
  // timers unequal.
  friend bool operator==(const TimerSnapshot&, const TimerSnapshot&) = default;
};

// The whole scheduler: the answer of "get_state" and the payload of
// "state_changed".
struct RuntimeSnapshot {
  std::string status;
  bool paused = false;
  // Kept apart from `paused`, so that a state without a label differs from one with an empty
  // label.
  std::optional<std::string> pause_label;
  std::uint64_t idle_secs = 0;
  bool schedule_active = false;
  std::vector<TimerSnapshot> timers;  // ascending priority, ties in settings order
  // The type does not tie this to `active_break`: either, both or neither can be set, and code
  // that reads a snapshot has to test each one.
  std::optional<BreakWarning> warning;
  std::optional<ActiveBreak> active_break;
  std::uint64_t quiet_remaining_secs = 0;
  std::optional<std::string> priority_shield_break_id;
  // The reference for the other epoch times in the snapshot: a warning that ends at 60000 has 15
  // seconds left when this is 45000.
  std::int64_t now_epoch_ms = 0;

  // The clock value takes part in the comparison, so two snapshots taken at different times are
  // unequal even if nothing else changed.
  friend bool operator==(const RuntimeSnapshot&, const RuntimeSnapshot&) = default;
};

}  // namespace zembo

namespace zembo::json {

// The specialization must be visible before code uses RecordSpec for this type, which is why it
// stands in the same header as the struct.
template <>
struct RecordSpec<BreakWarning> {
  static constexpr std::string_view name = "BreakWarning";
  // The string is the key the pages read, and the pointer names the C++ member. Renaming a member
  // without its entry fails to compile, but a changed or misspelled key does not.
  static constexpr auto fields = std::tuple{
      field("breakId", &BreakWarning::break_id),
      field("name", &BreakWarning::name),
      field("endsAtEpochMs", &BreakWarning::ends_at_epoch_ms),
      field("accent", &BreakWarning::accent),
      field("guidance", &BreakWarning::guidance),
      field("coveredBreakIds", &BreakWarning::covered_break_ids),
      field("coveredBreakNames", &BreakWarning::covered_break_names),
  };
};

template <>
struct RecordSpec<ActiveBreak> {
  static constexpr std::string_view name = "ActiveBreak";
  // The three moments carry "AtEpochMs" in their keys and the two lengths carry "Secs", so the
  // unit stays visible to the pages.
  static constexpr auto fields = std::tuple{
      field("breakId", &ActiveBreak::break_id),
      field("name", &ActiveBreak::name),
      field("durationSecs", &ActiveBreak::duration_secs),
      field("remainingSecs", &ActiveBreak::remaining_secs),
      field("startedAtEpochMs", &ActiveBreak::started_at_epoch_ms),
      field("controlsUnlockAtEpochMs", &ActiveBreak::controls_unlock_at_epoch_ms),
      field("endEarlyAtEpochMs", &ActiveBreak::end_early_at_epoch_ms),
      field("accent", &ActiveBreak::accent),
      field("guidance", &ActiveBreak::guidance),
      field("coveredBreakIds", &ActiveBreak::covered_break_ids),
      field("coveredBreakNames", &ActiveBreak::covered_break_names),
  };
};

template <>
struct RecordSpec<TimerSnapshot> {
  static constexpr std::string_view name = "TimerSnapshot";
  static constexpr auto fields = std::tuple{
      field("id", &TimerSnapshot::id),
      field("name", &TimerSnapshot::name),
      field("enabled", &TimerSnapshot::enabled),
      field("priority", &TimerSnapshot::priority),
      field("intervalSecs", &TimerSnapshot::interval_secs),
      field("durationSecs", &TimerSnapshot::duration_secs),
      field("remainingSecs", &TimerSnapshot::remaining_secs),
      field("progress", &TimerSnapshot::progress),
      field("accent", &TimerSnapshot::accent),
      field("guidance", &TimerSnapshot::guidance),
      field("snoozed", &TimerSnapshot::snoozed),
      field("bundledInto", &TimerSnapshot::bundled_into),
  };
};

template <>
struct RecordSpec<RuntimeSnapshot> {
  static constexpr std::string_view name = "RuntimeSnapshot";
  // `timers`, `warning` and `activeBreak` hold records that have their own tables above, so their
  // keys are defined there and not repeated here.
  static constexpr auto fields = std::tuple{
      field("status", &RuntimeSnapshot::status),
      field("paused", &RuntimeSnapshot::paused),
      field("pauseLabel", &RuntimeSnapshot::pause_label),
      field("idleSecs", &RuntimeSnapshot::idle_secs),
      field("scheduleActive", &RuntimeSnapshot::schedule_active),
      field("timers", &RuntimeSnapshot::timers),
      field("warning", &RuntimeSnapshot::warning),
      field("activeBreak", &RuntimeSnapshot::active_break),
      field("quietRemainingSecs", &RuntimeSnapshot::quiet_remaining_secs),
      field("priorityShieldBreakId", &RuntimeSnapshot::priority_shield_break_id),
      field("nowEpochMs", &RuntimeSnapshot::now_epoch_ms),
  };
};

}  // namespace zembo::json
