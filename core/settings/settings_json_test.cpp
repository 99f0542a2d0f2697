/*
 * Pins down the JSON form of the settings: what the readers accept, which error they give and the
 * exact text that is written. Most reader cases take the compact default text and change one spot,
 * so a failure points at that change alone. Each case runs through the text reader and, where a
 * JSON value can hold the input, through the value reader too, and both must agree. The tests at
 * the end compare the written text character by character and read each form back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/settings/settings.h"

namespace zembo {
namespace {

using json::JsonErrorKind;

// Changes the first match only, so replacing "priority":1 touches blink, the first break. A
// pattern that is not found is reported as a failure, since the case would otherwise test the
// unchanged text.
std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const std::string kDefaults = Settings::defaults().to_compact_text();
// Starts with the comma before the key, so cutting it out leaves valid JSON. It must match the
// compact text exactly, including the order of the fields.
const std::string kActivity =
    R"(,"activity":{"consented":false,"enabled":false,"idleCutoffSecs":300,"retentionDays":90,"excludedApps":[]})";

// Array form of the default settings, for the positional cases.
std::string defaults_as_array(int elements) {
  const auto value = Settings::defaults().to_json_value();
  // The JSON value has its keys sorted, so this list restores the declaration order that the array
  // form needs. The sixth entry repeats one key just to make an array that is too long; elements
  // must not exceed 6.
  const char* order[] = {"schemaVersion", "breaks", "schedule", "experience", "activity", "activity"};
  json::JsonValue array = json::JsonValue::array();
  for (int i = 0; i < elements; ++i) array.push_back(value[order[i]]);
  return array.dump();
}

struct ReaderCase {
  const char* name;
  std::string text;
  std::optional<JsonErrorKind> error;  // nothing: reads
  // Looked for inside the message, so the rest of the wording is free to change. The default empty
  // text is found in any message.
  const char* message_part = "";
  bool text_only = false;  // a JSON value cannot carry it
};

// GoogleTest uses this to print the parameter, which keeps the long JSON text out of the output.
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class SettingsReaderTest : public ::testing::TestWithParam<ReaderCase> {};

// The text reader's result sets the standard: it is checked against the case first, and the value
// reader is then held to the same outcome.
TEST_P(SettingsReaderTest, BothReadersAgree) {
  const ReaderCase& c = GetParam();
  const auto from_text = Settings::from_json_text(c.text);
  if (c.error) {
    ASSERT_FALSE(from_text.has_value()) << c.text;
    EXPECT_EQ(from_text.error().kind, *c.error) << from_text.error().message;
    EXPECT_NE(from_text.error().message.find(c.message_part), std::string::npos) << from_text.error().message;
  } else {
    ASSERT_TRUE(from_text.has_value()) << from_text.error().message;
  }
  // Stops before the parse below for inputs that do not survive it, such as broken text, a
  // repeated key or the spelling 5e0.
  if (c.text_only) return;
  const auto from_value = Settings::from_json_value(json::JsonValue::parse(c.text));
  // An assertion and not an expectation, because the lines below use the value or the error.
  ASSERT_EQ(from_value.has_value(), from_text.has_value());
  if (c.error) {
    EXPECT_EQ(from_value.error().kind, *c.error);
    EXPECT_NE(from_value.error().message.find(c.message_part), std::string::npos) << from_value.error().message;
  } else {
    // Also compares the contents, so that both readers fill each field alike.
    EXPECT_EQ(*from_value, *from_text);
  }
}

// The kinds of error follow a pattern. A number of the wrong form is wrong_type, so 5.0 fails for
// an unsigned field although it is whole; one out of range is invalid_value, so 256 fails for a u8
// while 0 and 255 read. Arrays are read by position: four elements are enough for Settings because
// activity has a default, five are complete, and three or six give wrong_length. A break given as
// seven elements fails, as none of its eight fields has a default. The names become test names, so
// they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReaderTest,
    ::testing::Values(
        ReaderCase{"defaults", kDefaults, std::nullopt},
        ReaderCase{"missing_activity_takes_default_block", replace_once(kDefaults, kActivity, ""), std::nullopt},
        ReaderCase{"activity_null", replace_once(kDefaults, kActivity, R"(,"activity":null)"),
                   JsonErrorKind::wrong_type, "expected struct ActivitySettings"},
        ReaderCase{"missing_nested_field", replace_once(kDefaults, R"(,"excludedApps":[])", ""),
                   JsonErrorKind::missing_field, "`excludedApps`"},
        ReaderCase{"first_missing_in_declaration_order",
                   replace_once(replace_once(kDefaults, R"("schemaVersion":3,)", ""), R"("schedule":)",
                                R"("Schedule":)"),
                   JsonErrorKind::missing_field, "`schemaVersion`"},
        ReaderCase{"key_case_matters", replace_once(kDefaults, R"("warningSecs")", R"("WarningSecs")"),
                   JsonErrorKind::missing_field, "`warningSecs`"},
        ReaderCase{"unknown_key_skipped", replace_once(kDefaults, R"("theme")", R"("extra":{"a":[1,null]},"theme")"),
                   std::nullopt},
        ReaderCase{"duplicate_key",
                   replace_once(kDefaults, R"("theme":"system")", R"("theme":"system","theme":"dark")"),
                   JsonErrorKind::duplicate_field, "`theme`", true},
        ReaderCase{"float_for_unsigned", replace_once(kDefaults, R"("warningSecs":5)", R"("warningSecs":5.0)"),
                   JsonErrorKind::wrong_type, "u64"},
        ReaderCase{"exponent_for_unsigned", replace_once(kDefaults, R"("warningSecs":5)", R"("warningSecs":5e0)"),
                   JsonErrorKind::wrong_type, "u64", true},
        ReaderCase{"u8_overflow", replace_once(kDefaults, R"("priority":1)", R"("priority":256)"),
                   JsonErrorKind::invalid_value, "u8"},
        ReaderCase{"u8_bounds_read",
                   replace_once(replace_once(kDefaults, R"("priority":1)", R"("priority":0)"), R"("priority":2)",
                                R"("priority":255)"),
                   std::nullopt},
        ReaderCase{"negative_unsigned", replace_once(kDefaults, R"("intervalSecs":300)", R"("intervalSecs":-1)"),
                   JsonErrorKind::invalid_value, "u64"},
        ReaderCase{"u32_overflow", replace_once(kDefaults, R"("retentionDays":90)", R"("retentionDays":4294967296)"),
                   JsonErrorKind::invalid_value, "u32"},
        ReaderCase{"u64_overflow",
                   replace_once(kDefaults, R"("intervalSecs":300)", R"("intervalSecs":18446744073709551616)"),
                   JsonErrorKind::invalid_value, "u64", true},
        ReaderCase{"days_read_as_given", replace_once(kDefaults, R"([0,1,2,3,4])", R"([4,4,0,7,255])"), std::nullopt},
        ReaderCase{"empty_breaks_read",
                   replace_once(kDefaults,
                                kDefaults.substr(kDefaults.find('['),
                                                 kDefaults.find("],\"schedule") - kDefaults.find('[') + 1),
                                "[]"),
                   std::nullopt},
        ReaderCase{"record_of_wrong_kind", "42", JsonErrorKind::wrong_type, "expected struct Settings"},
        ReaderCase{"array_of_four", defaults_as_array(4), std::nullopt},
        ReaderCase{"array_of_five", defaults_as_array(5), std::nullopt},
        ReaderCase{"array_of_three", defaults_as_array(3), JsonErrorKind::wrong_length,
                   "struct Settings with 5 elements"},
        ReaderCase{"array_of_six", defaults_as_array(6), JsonErrorKind::wrong_length,
                   "struct Settings with 5 elements"},
        ReaderCase{"break_as_array_of_seven",
                   replace_once(kDefaults,
                                kDefaults.substr(kDefaults.find("{\"id\":\"blink\""),
                                                 kDefaults.find("},{\"id\":\"lookaway\"") -
                                                     kDefaults.find("{\"id\":\"blink\"") + 1),
                                R"(["blink","Blink",300,5,1,true,"mint"])"),
                   JsonErrorKind::wrong_length, "struct BreakDefinition with 8 elements"},
        ReaderCase{"trailing_whitespace", kDefaults + " \r\n\t", std::nullopt},
        ReaderCase{"trailing_text", kDefaults + " x", JsonErrorKind::trailing_characters, "line 1", true},
        ReaderCase{"byte_order_mark", "\xEF\xBB\xBF" + kDefaults, JsonErrorKind::malformed, "byte-order mark", true},
        ReaderCase{"malformed", "{\n  \"schemaVersion\": 3,\n  \"breaks\": [}", JsonErrorKind::malformed, "line 3",
                   true},
        ReaderCase{"early_end", "{\n  \"schemaVersion\": 3,", JsonErrorKind::early_end, "line 2", true},
        ReaderCase{"deep_nesting", std::string(100000, '['), JsonErrorKind::malformed, "nesting", true}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// Fixes the indentation of two spaces, the key order and one array element per line, along with
// the factory values, so changing a default means changing this text too.
TEST(SettingsJson, DefaultPrettyTextIsExact) {
  const std::string expected = R"({
  "schemaVersion": 3,
  "breaks": [
    {
      "id": "blink",
      "name": "Blink",
      "intervalSecs": 300,
      "durationSecs": 5,
      "priority": 1,
      "enabled": true,
      "accent": "mint",
      "guidance": "Close your eyes softly, then blink slowly and fully."
    },
    {
      "id": "lookaway",
      "name": "Look Away",
      "intervalSecs": 600,
      "durationSecs": 10,
      "priority": 2,
      "enabled": true,
      "accent": "sky",
      "guidance": "Find the farthest point you can see and let your focus settle."
    },
    {
      "id": "posture",
      "name": "Correct Posture",
      "intervalSecs": 1800,
      "durationSecs": 20,
      "priority": 3,
      "enabled": true,
      "accent": "coral",
      "guidance": "Feet grounded. Shoulders loose. Crown of your head rising."
    },
    {
      "id": "walk",
      "name": "Walk Away",
      "intervalSecs": 2700,
      "durationSecs": 300,
      "priority": 4,
      "enabled": true,
      "accent": "sun",
      "guidance": "Leave the screen behind and move through another room."
    }
  ],
  "schedule": {
    "enabled": false,
    "activeDays": [
      0,
      1,
      2,
      3,
      4
    ],
    "startTime": "09:00",
    "endTime": "18:00"
  },
  "experience": {
    "theme": "system",
    "soundEnabled": true,
    "warningSecs": 5,
    "reducedMotion": false,
    "startWithWindows": true,
    "idleThresholdSecs": 60
  },
  "activity": {
    "consented": false,
    "enabled": false,
    "idleCutoffSecs": 300,
    "retentionDays": 90,
    "excludedApps": []
  }
})";
  EXPECT_EQ(Settings::defaults().to_pretty_text(), expected);
}

// The same settings have two key orders: the compact text follows the declaration, while the JSON
// value sorts its keys at each level.
TEST(SettingsJson, DefaultCompactTextAndSortedValueAreExact) {
  // Only the start and the end are compared, which is enough to show the order of the outer keys
  // and the lack of spaces.
  EXPECT_TRUE(kDefaults.starts_with(
      R"({"schemaVersion":3,"breaks":[{"id":"blink","name":"Blink","intervalSecs":300,"durationSecs":5,"priority":1,"enabled":true,"accent":"mint","guid)"));
  EXPECT_TRUE(kDefaults.ends_with(
      R"("schedule":{"enabled":false,"activeDays":[0,1,2,3,4],"startTime":"09:00","endTime":"18:00"},"experience":{"theme":"system","soundEnabled":true,"warningSecs":5,"reducedMotion":false,"startWithWindows":true,"idleThresholdSecs":60},"activity":{"consented":false,"enabled":false,"idleCutoffSecs":300,"retentionDays":90,"excludedApps":[]}})"));
  // Here activity comes first and schemaVersion last, and inside a break accent comes before id.
  const std::string sorted = json::compact_text(Settings::defaults().to_json_value());
  EXPECT_TRUE(sorted.starts_with(
      R"({"activity":{"consented":false,"enabled":false,"excludedApps":[],"idleCutoffSecs":300,"retentionDays":90},"breaks":[{"accent":"mint","durationSecs":5,"enabled":true,"guidance":"Close your eyes softly, then blink slowly and fully.","id":"blink","intervalSecs":300,"name":"Blink","priority":1},)"))
      << sorted;
  EXPECT_TRUE(sorted.ends_with(
      R"("experience":{"idleThresholdSecs":60,"reducedMotion":false,"soundEnabled":true,"startWithWindows":true,"theme":"system","warningSecs":5},"schedule":{"activeDays":[0,1,2,3,4],"enabled":false,"endTime":"18:00","startTime":"09:00"},"schemaVersion":3})"))
      << sorted;
}

// Uses values at the edge of what the fields can hold, to show that nothing is lost on the way out
// and back.
TEST(SettingsJson, EveryFormReadsBackEqual) {
  Settings s = Settings::defaults();
  // A quote, a backslash, a line break and a control character need escaping; the last two bytes
  // are one UTF-8 letter.
  s.breaks[0].name = "Bl\"ink\\ \n\x01 \xC3\xA9";
  // The empty entry must stay in the list and keep its place.
  s.activity.excluded_apps = {"code.exe", "", "Z\xC3\xBC"};
  // The repeated day and the day number 200 have to come back as they are, since reading does not
  // tidy the list.
  s.schedule.active_days = {6, 6, 200};
  // The largest 64-bit value would lose digits if it passed through a double on the way.
  s.experience.idle_threshold_secs = UINT64_MAX;
  s.breaks[1].priority = 255;
  // The third text has sorted keys and still reads, because object fields are found by key and not
  // by position.
  for (const std::string& text : {s.to_pretty_text(), s.to_compact_text(), json::compact_text(s.to_json_value())}) {
    const auto back = Settings::from_json_text(text);
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_EQ(*back, s);
  }
  // The direct way from value to settings, with no text in between.
  const auto from_value = Settings::from_json_value(s.to_json_value());
  ASSERT_TRUE(from_value.has_value());
  EXPECT_EQ(*from_value, s);
}

}  // namespace
}  // namespace zembo
