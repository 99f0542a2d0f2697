/*
 * Checks the validation rules, the clock parser, the schedule window, the upgrade of older
 * versions and the lookup by id. Settings under test start from Settings::defaults(), which must
 * itself be valid, and change only a few fields, so an unexpected error points at a changed one.
 * The validation table feeds one parameterized test body, while the parser and schedule tables are
 * looped over inside their own tests. Error texts are compared in full, so rewording one in the
 * rules breaks a test here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/settings/settings.h"

namespace zembo {
namespace {

struct ValidationCase {
  const char* name;
  std::function<void(Settings&)> change;
  const char* message;  // "" when valid
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValidationCase. It makes failure output show the case name instead of raw bytes.
void PrintTo(const ValidationCase& c, std::ostream* out) { *out << c.name; }

class SettingsValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(SettingsValidationTest, FirstFailingRuleGivesItsText) {
  Settings s = Settings::defaults();
  GetParam().change(s);
  const auto result = s.validate();
  if (std::string(GetParam().message).empty()) {
    // The streamed text is evaluated only on failure, so error() is not read from a valid result.
    EXPECT_TRUE(result.has_value()) << result.error();
  } else {
    // A fatal check, because error() may not be read when the result holds a value.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), GetParam().message);
  }
}

// The lambda at the end turns each case name into a test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, SettingsValidationTest,
    ::testing::Values(
        ValidationCase{"defaults", [](Settings&) {}, ""},
        ValidationCase{"no_breaks", [](Settings& s) { s.breaks.clear(); }, "At least one break is required"},
        ValidationCase{"version_first",
                       [](Settings& s) {
                         // Both the list and the version are wrong; the version must be the one
                         // reported.
                         s.breaks.clear();
                         s.schema_version = 4;
                       },
                       "Unsupported settings schema version 4"},
        ValidationCase{"blank_id", [](Settings& s) { s.breaks[0].id = " \t\xE3\x80\x80"; },
                       "Every break needs an id and name"},
        ValidationCase{"blank_name", [](Settings& s) { s.breaks[2].name = "\xC2\xA0"; },
                       "Every break needs an id and name"},
        ValidationCase{"untrimmed_ids_differ", [](Settings& s) { s.breaks[1].id = "blink "; }, ""},
        ValidationCase{"duplicate_id", [](Settings& s) { s.breaks[3].id = "lookaway"; },
                       "Duplicate break id: lookaway"},
        ValidationCase{"earlier_break_named",
                       [](Settings& s) {
                         // The second break has a bad interval and the third a blank id. Each
                         // break is checked in full before the next, so the interval is reported.
                         s.breaks[1].interval_secs = 59;
                         s.breaks[2].id = "";
                       },
                       "Look Away interval must be between 1 minute and 4 hours"},
        ValidationCase{"interval_59", [](Settings& s) { s.breaks[0].interval_secs = 59; },
                       "Blink interval must be between 1 minute and 4 hours"},
        ValidationCase{"interval_14401", [](Settings& s) { s.breaks[0].interval_secs = 14401; },
                       "Blink interval must be between 1 minute and 4 hours"},
        ValidationCase{"interval_bounds",
                       [](Settings& s) {
                         // 60 and 14400 are themselves allowed; 59 and 14401 in the cases above
                         // are the first refused values.
                         s.breaks[0].interval_secs = 60;
                         s.breaks[1].interval_secs = 14400;
                       },
                       ""},
        ValidationCase{"duration_2", [](Settings& s) { s.breaks[3].duration_secs = 2; },
                       "Walk Away duration must be between 3 seconds and 1 hour"},
        ValidationCase{"duration_3601", [](Settings& s) { s.breaks[3].duration_secs = 3601; },
                       "Walk Away duration must be between 3 seconds and 1 hour"},
        ValidationCase{"duration_bounds",
                       [](Settings& s) {
                         s.breaks[0].duration_secs = 3;
                         s.breaks[1].duration_secs = 3600;
                       },
                       ""},
        ValidationCase{"priority_0", [](Settings& s) { s.breaks[0].priority = 0; }, "Blink has an invalid priority"},
        ValidationCase{"priority_11", [](Settings& s) { s.breaks[0].priority = 11; }, "Blink has an invalid priority"},
        ValidationCase{"priority_bounds",
                       [](Settings& s) {
                         s.breaks[0].priority = 1;
                         s.breaks[1].priority = 10;
                       },
                       ""},
        ValidationCase{"theme_case", [](Settings& s) { s.experience.theme = "System"; },
                       "Theme must be system, light, or dark"},
        ValidationCase{"warning_2", [](Settings& s) { s.experience.warning_secs = 2; },
                       "Heads-up time must be between 3 and 60 seconds"},
        ValidationCase{"warning_61", [](Settings& s) { s.experience.warning_secs = 61; },
                       "Heads-up time must be between 3 and 60 seconds"},
        ValidationCase{"idle_14", [](Settings& s) { s.experience.idle_threshold_secs = 14; },
                       "Idle threshold must be between 15 seconds and 15 minutes"},
        ValidationCase{"idle_901", [](Settings& s) { s.experience.idle_threshold_secs = 901; },
                       "Idle threshold must be between 15 seconds and 15 minutes"},
        ValidationCase{"experience_bounds",
                       [](Settings& s) {
                         s.experience.warning_secs = 60;
                         s.experience.idle_threshold_secs = 900;
                       },
                       ""},
        ValidationCase{"enabled_without_consent", [](Settings& s) { s.activity.enabled = true; },
                       "Activity tracking requires local-data consent"},
        ValidationCase{"consent_without_enabled", [](Settings& s) { s.activity.consented = true; }, ""},
        ValidationCase{"cutoff_59", [](Settings& s) { s.activity.idle_cutoff_secs = 59; },
                       "Activity idle cutoff must be between 1 and 30 minutes"},
        ValidationCase{"cutoff_1801", [](Settings& s) { s.activity.idle_cutoff_secs = 1801; },
                       "Activity idle cutoff must be between 1 and 30 minutes"},
        ValidationCase{"retention_6", [](Settings& s) { s.activity.retention_days = 6; },
                       "Activity retention must be between 7 and 365 days"},
        ValidationCase{"retention_366", [](Settings& s) { s.activity.retention_days = 366; },
                       "Activity retention must be between 7 and 365 days"},
        ValidationCase{"activity_bounds",
                       [](Settings& s) {
                         // One upper and one lower limit, each still inside its range: 1800
                         // seconds is 30 minutes, and 7 days is the shortest retention.
                         s.activity.idle_cutoff_secs = 1800;
                         s.activity.retention_days = 7;
                       },
                       ""},
        ValidationCase{"schedule_off_ignores_times",
                       [](Settings& s) {
                         // Neither value would pass with the schedule on; validate() returns
                         // before reading them.
                         s.schedule.start_time = "soon";
                         s.schedule.active_days = {};
                       },
                       ""},
        ValidationCase{"schedule_on_bad_start",
                       [](Settings& s) {
                         s.schedule.enabled = true;
                         s.schedule.start_time = "soon";
                       },
                       "Invalid time: soon"},
        ValidationCase{"schedule_on_bad_end",
                       [](Settings& s) {
                         s.schedule.enabled = true;
                         s.schedule.end_time = "24:00";
                       },
                       "Invalid time: 24:00"},
        ValidationCase{"schedule_day_7",
                       [](Settings& s) {
                         s.schedule.enabled = true;
                         // Monday is valid, but a single day above 6 refuses the whole list.
                         s.schedule.active_days = {0, 7};
                       },
                       "Choose at least one valid active day"},
        ValidationCase{"schedule_no_days",
                       [](Settings& s) {
                         s.schedule.enabled = true;
                         s.schedule.active_days = {};
                       },
                       "Choose at least one valid active day"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(ParseHhmm, AcceptsAndRefuses) {
  // 9:5 gives 9 * 60 + 5 = 545: the number of digits is free, leading zeros add nothing and one
  // plus sign is dropped.
  const std::pair<const char*, std::uint32_t> good[] = {
      {"9:5", 545}, {"+09:00", 540}, {"0009:0005", 545}, {"00:00", 0}, {"23:59", 1439}};
  for (const auto& [text, minutes] : good) {
    const auto parsed = parse_hhmm(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, minutes) << text;
  }
  // 12:60 fails the minute range; 12:00:00 leaves 00:00 as the minutes part, where the colon is no
  // digit; the long number overflows 32 bits; ++9 still has a plus after one is dropped.
  for (const char* text :
       {"24:00", "12:60", "12:00:00", ":30", "12:", "-1:00", "+:10", " 9:00", "900", "++9:00", "99999999999:00", ""}) {
    const auto parsed = parse_hhmm(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error(), std::string("Invalid time: ") + text);
  }
}

TEST(ScheduleIsActive, WorkedCases) {
  // weekday 0 = Monday; Wednesday = 2, Friday = 4, Saturday = 5, Sunday = 6.
  struct Case {
    bool enabled;
    const char* start;
    const char* end;
    int weekday, hour, minute, second;
    bool active;
    // Comes last and has a default, so rows can leave it out; the final row passes an empty list.
    std::vector<std::uint8_t> days = {0, 1, 2, 3, 4};
  };
  // 17:59:59 is minute 1079, still below 1080, while 18:00 is outside. With 22:00 to 06:00, Friday
  // 23:30 passes, Saturday 01:00 fails on its own day, and Monday 05:59 passes although Sunday is
  // not listed. With 25:00, which does not parse, a listed day is active at any hour, but Sunday
  // is refused before the times are read.
  const Case cases[] = {
      {false, "x", "y", 5, 3, 0, 0, true},          {true, "09:00", "18:00", 2, 8, 59, 0, false},
      {true, "09:00", "18:00", 2, 9, 0, 0, true},   {true, "09:00", "18:00", 2, 17, 59, 59, true},
      {true, "09:00", "18:00", 2, 18, 0, 0, false}, {true, "09:00", "18:00", 5, 10, 0, 0, false},
      {true, "22:00", "06:00", 4, 23, 30, 0, true}, {true, "22:00", "06:00", 5, 1, 0, 0, false},
      {true, "22:00", "06:00", 0, 5, 59, 0, true},  {true, "22:00", "06:00", 2, 12, 0, 0, false},
      {true, "12:00", "12:00", 2, 12, 0, 0, false}, {true, "25:00", "18:00", 2, 3, 0, 0, true},
      {true, "25:00", "18:00", 6, 3, 0, 0, false},  {true, "09:00", "18:00", 2, 10, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    Settings s = Settings::defaults();
    s.schedule = {c.enabled, c.days, c.start, c.end};
    LocalDateTime now;
    now.weekday = c.weekday;
    now.hour = c.hour;
    now.minute = c.minute;
    now.second = c.second;
    EXPECT_EQ(s.schedule_is_active(now), c.active)
        << c.start << "-" << c.end << " day " << c.weekday << " " << c.hour << ":" << c.minute;
  }
}

TEST(SettingsMigrate, OlderVersionsComeForward) {
  Settings v1 = Settings::defaults();
  v1.schema_version = 1;
  v1.experience.warning_secs = 10;
  // Consent without tracking is valid and differs from the defaults, so it shows whether the
  // activity block was kept.
  v1.activity.consented = true;
  // migrate() works on its own copy, so v1 stays at version 1 and is used again below.
  auto migrated = Settings::migrate(v1);
  ASSERT_TRUE(migrated.has_value());
  // Written as a literal, so raising kSettingsSchemaVersion fails here until this and the cases
  // that use 4 as an unsupported version are updated.
  EXPECT_EQ(migrated->schema_version, 3u);
  EXPECT_EQ(migrated->experience.warning_secs, 5u);
  EXPECT_TRUE(migrated->activity.consented) << "version 1 keeps its activity block";

  // Only the old value 10 is replaced; a different one survives the upgrade.
  v1.experience.warning_secs = 12;
  EXPECT_EQ(Settings::migrate(v1)->experience.warning_secs, 12u);

  Settings v2 = Settings::defaults();
  v2.schema_version = 2;
  // Valid in itself and different from the defaults in each field, so the equality below holds
  // only if the whole block was replaced.
  v2.activity = {true, true, 900, 30, {"a.exe"}};
  migrated = Settings::migrate(v2);
  ASSERT_TRUE(migrated.has_value());
  EXPECT_EQ(migrated->activity, ActivitySettings::defaults());

  // The version step succeeds but the result is then validated, so the break's own rule is
  // reported, not the version.
  v1.breaks[0].interval_secs = 1;
  EXPECT_EQ(Settings::migrate(v1).error(), "Blink interval must be between 1 minute and 4 hours");
  // The nearest values outside the supported versions 1 to 3.
  for (std::uint32_t version : {0u, 4u}) {
    Settings other = Settings::defaults();
    other.schema_version = version;
    EXPECT_EQ(Settings::migrate(other).error(), "Unsupported settings schema version " + std::to_string(version));
  }
}

TEST(SettingsFindBreak, MatchesIdExactly) {
  const Settings s = Settings::defaults();
  ASSERT_NE(s.find_break("walk"), nullptr);
  EXPECT_EQ(s.find_break("walk")->name, "Walk Away");
  // Ids are compared byte for byte: case matters and a trailing space is not trimmed.
  EXPECT_EQ(s.find_break("Walk"), nullptr);
  EXPECT_EQ(s.find_break("walk "), nullptr);
}

}  // namespace
}  // namespace zembo
