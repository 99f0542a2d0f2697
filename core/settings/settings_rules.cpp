/*
 * Builds the default settings, checks a settings value, upgrades older schema versions and decides
 * whether the schedule covers a local time. An upgrade ends with the full check, so a migrated
 * value has passed the same rules as a current one. The check and the schedule query both read
 * times through parse_hhmm, which turns clock text into minutes after midnight. Failures are
 * returned as text in std::expected, first failing rule only.
 */
#include <algorithm>
#include <charconv>

#include "core/settings/settings.h"
#include "core/text/unicode_text.h"

namespace zembo {
namespace {

std::string unsupported_version(std::uint32_t version) {
  return "Unsupported settings schema version " + std::to_string(version);
}

// One or more ASCII digits after an optional single "+", fitting 32 bits.
std::optional<std::uint32_t> parse_clock_number(std::string_view part) {
  // std::from_chars takes no plus sign, so one is stripped here; a second one fails the digit test
  // below, as does a minus sign or a space.
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  return value;
}

}  // namespace

ActivitySettings ActivitySettings::defaults() {
  return ActivitySettings{
      .consented = false, .enabled = false, .idle_cutoff_secs = 300, .retention_days = 90, .excluded_apps = {}};
}

Settings Settings::defaults() {
  Settings s;
  s.schema_version = kSettingsSchemaVersion;
  // These must pass validate(): unique ids, and numbers within its ranges. Blink comes every 300
  // seconds and lasts 5.
  s.breaks = {
      {"blink", "Blink", 300, 5, 1, true, "mint", "Close your eyes softly, then blink slowly and fully."},
      {"lookaway", "Look Away", 600, 10, 2, true, "sky",
       "Find the farthest point you can see and let your focus settle."},
      {"posture", "Correct Posture", 1800, 20, 3, true, "coral",
       "Feet grounded. Shoulders loose. Crown of your head rising."},
      {"walk", "Walk Away", 2700, 300, 4, true, "sun", "Leave the screen behind and move through another room."},
  };
  s.schedule =
      ScheduleSettings{.enabled = false, .active_days = {0, 1, 2, 3, 4}, .start_time = "09:00", .end_time = "18:00"};
  s.experience = ExperienceSettings{.theme = "system",
                                    .sound_enabled = true,
                                    .warning_secs = 5,
                                    .reduced_motion = false,
                                    .start_with_windows = true,
                                    .idle_threshold_secs = 60};
  s.activity = ActivitySettings::defaults();
  return s;
}

// Matches the exact id, untrimmed and case-sensitive. The pointer refers into this object's
// breaks, so use it only while that list is unchanged.
const BreakDefinition* Settings::find_break(std::string_view id) const {
  const auto it = std::find_if(breaks.begin(), breaks.end(), [&](const BreakDefinition& b) { return b.id == id; });
  return it == breaks.end() ? nullptr : &*it;
}

std::expected<void, std::string> Settings::validate() const {
  using std::unexpected;
  if (schema_version != kSettingsSchemaVersion) return unexpected(unsupported_version(schema_version));
  if (breaks.empty()) return unexpected("At least one break is required");
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    const BreakDefinition& b = breaks[i];
    if (trim_unicode_whitespace(b.id).empty() || trim_unicode_whitespace(b.name).empty()) {
      return unexpected("Every break needs an id and name");
    }
    // Compares only with earlier breaks, so the error is raised at the later of two equals. Ids
    // are compared untrimmed: "blink" and "blink " count as different.
    for (std::size_t j = 0; j < i; ++j) {
      if (breaks[j].id == b.id) return unexpected("Duplicate break id: " + b.id);
    }
    if (b.interval_secs < 60 || b.interval_secs > 14400) {
      return unexpected(b.name + " interval must be between 1 minute and 4 hours");
    }
    if (b.duration_secs < 3 || b.duration_secs > 3600) {
      return unexpected(b.name + " duration must be between 3 seconds and 1 hour");
    }
    if (b.priority < 1 || b.priority > 10) return unexpected(b.name + " has an invalid priority");
  }
  if (experience.theme != "system" && experience.theme != "light" && experience.theme != "dark") {
    return unexpected("Theme must be system, light, or dark");
  }
  if (experience.warning_secs < 3 || experience.warning_secs > 60) {
    return unexpected("Heads-up time must be between 3 and 60 seconds");
  }
  if (experience.idle_threshold_secs < 15 || experience.idle_threshold_secs > 900) {
    return unexpected("Idle threshold must be between 15 seconds and 15 minutes");
  }
  if (activity.enabled && !activity.consented) return unexpected("Activity tracking requires local-data consent");
  if (activity.idle_cutoff_secs < 60 || activity.idle_cutoff_secs > 1800) {
    return unexpected("Activity idle cutoff must be between 1 and 30 minutes");
  }
  if (activity.retention_days < 7 || activity.retention_days > 365) {
    return unexpected("Activity retention must be between 7 and 365 days");
  }
  // Days and times of a disabled schedule are not checked. A rule placed below this return is
  // skipped for such settings.
  if (!schedule.enabled) return {};
  if (schedule.active_days.empty() ||
      std::any_of(schedule.active_days.begin(), schedule.active_days.end(), [](std::uint8_t d) { return d > 6; })) {
    return unexpected("Choose at least one valid active day");
  }
  if (auto start = parse_hhmm(schedule.start_time); !start) return unexpected(start.error());
  if (auto end = parse_hhmm(schedule.end_time); !end) return unexpected(end.error());
  return {};
}

std::expected<Settings, std::string> Settings::migrate(Settings settings) {
  switch (settings.schema_version) {
    // Each older version goes straight to the current one. Version 1 does not pass through the
    // version 2 step, so it keeps its activity block.
    case 1:
      settings.schema_version = kSettingsSchemaVersion;
      // Only a value of exactly 10 becomes 5; 12 is kept.
      if (settings.experience.warning_secs == 10) settings.experience.warning_secs = 5;
      break;
    case 2:
      settings.schema_version = kSettingsSchemaVersion;
      settings.activity = ActivitySettings::defaults();
      break;
    case kSettingsSchemaVersion: break;
    default: return std::unexpected(unsupported_version(settings.schema_version));
  }
  // Must follow the version stamp, since validate() refuses any other version.
  if (auto valid = settings.validate(); !valid) return std::unexpected(valid.error());
  return settings;
}

bool Settings::schedule_is_active(const LocalDateTime& now) const {
  if (!schedule.enabled) return true;
  const auto day = static_cast<std::uint8_t>(now.weekday);
  // The day is tested before the times and is the current one: with 22:00 to 06:00, the hours
  // after Friday midnight count only if Saturday is listed.
  if (std::find(schedule.active_days.begin(), schedule.active_days.end(), day) == schedule.active_days.end()) {
    return false;
  }
  const auto start = parse_hhmm(schedule.start_time);
  const auto end = parse_hhmm(schedule.end_time);
  // Times that do not parse leave a listed day active throughout.
  if (!start || !end) return true;
  const auto minute = static_cast<std::uint32_t>(now.hour * 60 + now.minute);
  // The start minute is inside and the end minute outside, so equal times give an empty window.
  if (*start <= *end) return *start <= minute && minute < *end;
  // The window crosses midnight. For 22:00 to 06:00 (1320 and 360), 23:30 is 1410 and passes the
  // first test; 05:59 is 359 and passes the second.
  return minute >= *start || minute < *end;
}

std::expected<std::uint32_t, std::string> parse_hhmm(std::string_view text) {
  const auto fail = [&] { return std::unexpected("Invalid time: " + std::string(text)); };
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return fail();
  const auto hours = parse_clock_number(text.substr(0, colon));
  const auto minutes = parse_clock_number(text.substr(colon + 1));
  // Checking the ranges first keeps the result within 0 to 1439; 09:05 gives 9 * 60 + 5 = 545.
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return fail();
  return *hours * 60 + *minutes;
}

}  // namespace zembo
