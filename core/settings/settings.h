/*
 * Holds the user's settings as plain records and ties each record to its JSON form. Settings owns
 * the breaks, the schedule, and the experience and activity blocks; the scheduler reads breaks
 * through find_break and asks schedule_is_active about the hours. The RecordSpec specialisations
 * at the end list the JSON key and member for each field, and the json templates behind the text
 * and value functions work from those lists. Reading and checking are separate steps: a record
 * that reads well still has to go through validate or migrate.
 */
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_codec.h"
#include "core/time/local_time.h"

namespace zembo {

// The id links a break to its timer in the scheduler's state, so changing it cuts the break off
// from its elapsed time.
struct BreakDefinition {
  std::string id;
  std::string name;
  // Counted in credited active seconds, so idle and paused time does not bring the break closer.
  std::uint64_t interval_secs = 0;
  std::uint64_t duration_secs = 0;
  // A higher number is more important. Equal numbers are allowed: the scheduler then prefers the
  // break later in the list.
  std::uint8_t priority = 0;
  // A disabled break accrues nothing, but completing a break of equal or higher priority still
  // resets its timer.
  bool enabled = false;
  std::string accent;
  std::string guidance;

  friend bool operator==(const BreakDefinition&, const BreakDefinition&) = default;
};

struct ScheduleSettings {
  bool enabled = false;
  std::vector<std::uint8_t> active_days;  // 0 = Monday .. 6 = Sunday
  std::string start_time;                 // "09:00"
  std::string end_time;

  friend bool operator==(const ScheduleSettings&, const ScheduleSettings&) = default;
};

struct ExperienceSettings {
  std::string theme;
  bool sound_enabled = false;
  // Seconds between the heads-up and the start of its break.
  std::uint64_t warning_secs = 0;
  bool reduced_motion = false;
  bool start_with_windows = false;
  // Timers stop once idle time reaches this value: with 60, a tick idle for 59 seconds still
  // counts.
  std::uint64_t idle_threshold_secs = 0;

  friend bool operator==(const ExperienceSettings&, const ExperienceSettings&) = default;
};

struct ActivitySettings {
  bool consented = false;
  bool enabled = false;
  std::uint64_t idle_cutoff_secs = 0;
  std::uint32_t retention_days = 0;
  std::vector<std::string> excluded_apps;

  // Not consented, not enabled, 300 idle seconds, 90 days, nothing excluded.
  static ActivitySettings defaults();

  friend bool operator==(const ActivitySettings&, const ActivitySettings&) = default;
};

inline constexpr std::uint32_t kSettingsSchemaVersion = 3;

struct Settings {
  std::uint32_t schema_version = 0;
  std::vector<BreakDefinition> breaks;
  ScheduleSettings schedule;
  ExperienceSettings experience;
  ActivitySettings activity;

  // The factory settings: four breaks, schedule off, schema version 3.
  static Settings defaults();

  // Null when there is no break with this id, which callers must check.
  const BreakDefinition* find_break(std::string_view id) const;

  // Success, or the text of the first rule that fails.
  std::expected<void, std::string> validate() const;

  // Brings a record just read from a file to the current schema version and
  // validates it.
  static std::expected<Settings, std::string> migrate(Settings settings);

  // Whether breaks may run at this local moment.
  bool schedule_is_active(const LocalDateTime& now) const;

  std::string to_pretty_text() const;   // settings.json
  std::string to_compact_text() const;  // command answers
  json::JsonValue to_json_value() const;  // journal payloads: keys sorted

  // Both readers check types and number ranges, not the settings rules: an empty break list or a
  // day number of 255 still reads.
  static json::ReadResult<Settings> from_json_text(std::string_view text);
  static json::ReadResult<Settings> from_json_value(const json::JsonValue& value);

  friend bool operator==(const Settings&, const Settings&) = default;
};

// Minutes since midnight of an "H:MM" clock text, or "Invalid time: <text>".
std::expected<std::uint32_t, std::string> parse_hhmm(std::string_view text);

}  // namespace zembo

namespace zembo::json {

// Field order matters in these lists: it sets the order of keys in the written text, the positions
// in the array form and which missing field is reported first. Keys are matched with case.
template <>
struct RecordSpec<BreakDefinition> {
  static constexpr std::string_view name = "BreakDefinition";
  static constexpr auto fields = std::tuple{
      field("id", &BreakDefinition::id),
      field("name", &BreakDefinition::name),
      field("intervalSecs", &BreakDefinition::interval_secs),
      field("durationSecs", &BreakDefinition::duration_secs),
      field("priority", &BreakDefinition::priority),
      field("enabled", &BreakDefinition::enabled),
      field("accent", &BreakDefinition::accent),
      field("guidance", &BreakDefinition::guidance),
  };
};

template <>
struct RecordSpec<ScheduleSettings> {
  static constexpr std::string_view name = "ScheduleSettings";
  static constexpr auto fields = std::tuple{
      field("enabled", &ScheduleSettings::enabled),
      field("activeDays", &ScheduleSettings::active_days),
      field("startTime", &ScheduleSettings::start_time),
      field("endTime", &ScheduleSettings::end_time),
  };
};

template <>
struct RecordSpec<ExperienceSettings> {
  static constexpr std::string_view name = "ExperienceSettings";
  static constexpr auto fields = std::tuple{
      field("theme", &ExperienceSettings::theme),
      field("soundEnabled", &ExperienceSettings::sound_enabled),
      field("warningSecs", &ExperienceSettings::warning_secs),
      field("reducedMotion", &ExperienceSettings::reduced_motion),
      field("startWithWindows", &ExperienceSettings::start_with_windows),
      field("idleThresholdSecs", &ExperienceSettings::idle_threshold_secs),
  };
};

template <>
struct RecordSpec<ActivitySettings> {
  static constexpr std::string_view name = "ActivitySettings";
  static constexpr auto fields = std::tuple{
      field("consented", &ActivitySettings::consented),
      field("enabled", &ActivitySettings::enabled),
      field("idleCutoffSecs", &ActivitySettings::idle_cutoff_secs),
      field("retentionDays", &ActivitySettings::retention_days),
      field("excludedApps", &ActivitySettings::excluded_apps),
  };
};

// A function as third argument supplies the value when the key is missing, so settings without an
// activity block still read. An explicit null is an error, and fields missing inside the block are
// not filled in.
template <>
struct RecordSpec<Settings> {
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::tuple{
      field("schemaVersion", &Settings::schema_version),
      field("breaks", &Settings::breaks),
      field("schedule", &Settings::schedule),
      field("experience", &Settings::experience),
      field("activity", &Settings::activity, &ActivitySettings::defaults),
  };
};

}  // namespace zembo::json
