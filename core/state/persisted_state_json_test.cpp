/*
 * Checks the JSON text of PersistedState from both sides: the exact text written, and what the
 * reader accepts, refuses or fills in. The writer tests compare whole strings, so a changed key
 * order, indent or number format fails them. The reader tests feed hand-written text through
 * from_json_text, first as a table of accepted and refused documents, then in separate tests for
 * the values that come out.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "core/state/persisted_state.h"

namespace zembo {
namespace {

using json::JsonErrorKind;

// Gives the writer something to show in each form: walk is inserted before blink although the text
// sorts blink first, and one timer has its optional members set while the other leaves them empty.
// The grace end stays unset because writing drops it, so it could not survive the round trip.
PersistedState sample_state() {
  // The 123 ms past the whole second must appear as .123 in lastSavedAt.
  PersistedState s = PersistedState::defaults_at(1'700'000'000'123);
  s.timers["walk"] = TimerRuntime{300.0, std::nullopt, std::nullopt};
  s.timers["blink"] = TimerRuntime{12.5, 1'700'000'060'000, std::string("walk")};
  s.paused_until_epoch_ms = -5;
  s.quiet_remaining_secs = 0.0;
  s.priority_shield_break_id = "walk";
  return s;
}

TEST(PersistedStateText, PrettyTextHasFileOrderSortedTimersAndWholeFloats) {
  PersistedState s = sample_state();
  s.grace_until_epoch_ms = 42;  // never written
  EXPECT_EQ(s.to_pretty_text(), R"({
  "schemaVersion": 2,
  "timers": {
    "blink": {
      "activeElapsedSecs": 12.5,
      "snoozedUntilEpochMs": 1700000060000,
      "bundledInto": "walk"
    },
    "walk": {
      "activeElapsedSecs": 300.0,
      "snoozedUntilEpochMs": null,
      "bundledInto": null
    }
  },
  "pausedUntilEpochMs": -5,
  "pausedIndefinitely": false,
  "quietRemainingSecs": 0.0,
  "priorityShieldBreakId": "walk",
  "lastSavedAt": "2023-11-14T22:13:20.123+00:00"
})");
}

TEST(PersistedStateText, DefaultsWriteEmptyTimersAndNulls) {
  EXPECT_EQ(PersistedState::defaults_at(0).to_pretty_text(), R"({
  "schemaVersion": 2,
  "timers": {},
  "pausedUntilEpochMs": null,
  "pausedIndefinitely": false,
  "quietRemainingSecs": 0.0,
  "priorityShieldBreakId": null,
  "lastSavedAt": "1970-01-01T00:00:00+00:00"
})");
}

TEST(PersistedStateText, ReadsBackWhatItWrites) {
  const PersistedState s = sample_state();
  const auto back = PersistedState::from_json_text(s.to_pretty_text());
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, s);
}

struct ReaderCase {
  const char* name;
  std::string text;
  std::optional<JsonErrorKind> error;  // nothing: reads
  const char* message_part = "";

  friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

// Closes the object that a case leaves open and supplies the required members pausedIndefinitely
// and lastSavedAt. It starts with a comma, so the case's text needs at least one member before it.
// Cases where one of these two is missing spell out the whole object instead.
const std::string kTail = R"(,"pausedIndefinitely":false,"lastSavedAt":"t"})";

class PersistedStateReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(PersistedStateReaderTest, ReadsOrRefuses) {
  const ReaderCase& c = GetParam();
  const auto read = PersistedState::from_json_text(c.text);
  if (!c.error) {
    EXPECT_TRUE(read.has_value()) << read.error().message;
    return;
  }
  // Stops here when the text was read after all, since calling error() on a result that holds a
  // value is undefined behaviour.
  ASSERT_FALSE(read.has_value()) << c.text;
  EXPECT_EQ(read.error().kind, *c.error) << read.error().message;
  EXPECT_NE(read.error().message.find(c.message_part), std::string::npos) << read.error().message;
}

// Unknown keys are skipped at both levels and a version above the current one still reads. A
// version of 2.0 is wrong_type because a whole-number token is needed, while -1 is whole but out
// of range and so invalid_value. As an array the state needs exactly eight elements, the grace end
// counted; a timer takes two or three, since bundledInto may be left off, and one or four are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PersistedStateReaderTest,
    ::testing::Values(
        ReaderCase{"minimal", R"({"schemaVersion":2,"timers":{})" + kTail, std::nullopt},
        ReaderCase{"unknown_keys_at_every_depth",
                   R"({"note":1,"schemaVersion":2,"timers":{"a":{"activeElapsedSecs":1,"x":[]}})" + kTail,
                   std::nullopt},
        ReaderCase{"any_version", R"({"schemaVersion":7,"timers":{})" + kTail, std::nullopt},
        ReaderCase{"missing_paused_indefinitely", R"({"schemaVersion":2,"timers":{},"lastSavedAt":"t"})",
                   JsonErrorKind::missing_field, "pausedIndefinitely"},
        ReaderCase{"missing_last_saved_at", R"({"schemaVersion":2,"timers":{},"pausedIndefinitely":true})",
                   JsonErrorKind::missing_field, "lastSavedAt"},
        ReaderCase{"missing_timers", R"({"schemaVersion":2)" + kTail, JsonErrorKind::missing_field, "timers"},
        ReaderCase{"missing_elapsed", R"({"schemaVersion":2,"timers":{"a":{"bundledInto":null}})" + kTail,
                   JsonErrorKind::missing_field, "activeElapsedSecs"},
        ReaderCase{"null_quiet_time", R"({"schemaVersion":2,"timers":{},"quietRemainingSecs":null)" + kTail,
                   JsonErrorKind::wrong_type},
        ReaderCase{"negative_version", R"({"schemaVersion":-1,"timers":{})" + kTail, JsonErrorKind::invalid_value},
        ReaderCase{"fractional_version", R"({"schemaVersion":2.0,"timers":{})" + kTail, JsonErrorKind::wrong_type},
        ReaderCase{"fractional_pause_end", R"({"schemaVersion":2,"timers":{},"pausedUntilEpochMs":1.5)" + kTail,
                   JsonErrorKind::wrong_type},
        ReaderCase{"repeated_record_key", R"({"schemaVersion":2,"schemaVersion":2,"timers":{})" + kTail,
                   JsonErrorKind::duplicate_field, "schemaVersion"},
        ReaderCase{"repeated_timer_key",
                   R"({"schemaVersion":2,"timers":{"a":{"activeElapsedSecs":1,"activeElapsedSecs":2}})" + kTail,
                   JsonErrorKind::duplicate_field, "activeElapsedSecs"},
        ReaderCase{"array_of_eight", R"([2,{},null,false,0,null,null,"t"])", std::nullopt},
        ReaderCase{"array_of_seven", R"([2,{},null,false,0,null,null])", JsonErrorKind::wrong_length,
                   "invalid length 7, expected struct PersistedState with 8 elements"},
        ReaderCase{"array_of_nine", R"([2,{},null,false,0,null,null,"t",1])", JsonErrorKind::wrong_length,
                   "struct PersistedState with 8 elements"},
        ReaderCase{"timer_arrays_of_two_and_three",
                   R"({"schemaVersion":2,"timers":{"a":[1,null],"b":[1.5,9,"a"]})" + kTail, std::nullopt},
        ReaderCase{"timer_array_of_one", R"({"schemaVersion":2,"timers":{"a":[1]})" + kTail,
                   JsonErrorKind::wrong_length, "invalid length 1, expected struct TimerRuntime with 3 elements"},
        ReaderCase{"timer_array_of_four", R"({"schemaVersion":2,"timers":{"a":[1,null,null,1]})" + kTail,
                   JsonErrorKind::wrong_length, "struct TimerRuntime with 3 elements"},
        ReaderCase{"not_a_record", "true", JsonErrorKind::wrong_type, "struct PersistedState"},
        ReaderCase{"timer_not_a_record", R"({"schemaVersion":2,"timers":{"a":"x"})" + kTail, JsonErrorKind::wrong_type,
                   "struct TimerRuntime"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Leaves out quietRemainingSecs and two timer members and gives null for the pause end and the
// shield, so absence and null are both covered. The legacy grace end is kept at 77 here; normalize
// clears it later.
TEST(PersistedStateText, MissingAndNullMembersTakeTheirDefaults) {
  const auto read = PersistedState::from_json_text(
      R"({"schemaVersion":1,"timers":{"a":{"activeElapsedSecs":3}},"pausedUntilEpochMs":null,)"
      R"("priorityShieldBreakId":null,"pausedIndefinitely":true,"lastSavedAt":"t","graceUntilEpochMs":77})");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->schema_version, 1u);
  EXPECT_EQ(read->quiet_remaining_secs, 0.0);
  EXPECT_EQ(read->paused_until_epoch_ms, std::nullopt);
  EXPECT_EQ(read->priority_shield_break_id, std::nullopt);
  EXPECT_EQ(read->grace_until_epoch_ms, 77);
  EXPECT_TRUE(read->paused_indefinitely);
  EXPECT_EQ(read->timers.at("a"), (TimerRuntime{3.0, std::nullopt, std::nullopt}));
}

TEST(PersistedStateText, ArrayFormsFillTheirTrailingDefaults) {
  // By position: version 3, timers, pause end 11, paused indefinitely, quiet time 4.5, shield a,
  // no grace end, lastSavedAt. The timer [2.5,9] stops after the snooze end, so bundledInto takes
  // its default.
  const auto read = PersistedState::from_json_text(R"([3,{"a":[2.5,9]},11,true,4.5,"a",null,"t"])");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->timers.at("a"), (TimerRuntime{2.5, 9, std::nullopt}));
  EXPECT_EQ(read->paused_until_epoch_ms, 11);
  EXPECT_EQ(read->quiet_remaining_secs, 4.5);
  EXPECT_EQ(read->priority_shield_break_id, "a");
}

// Timer ids are map keys, where a repeat replaces the earlier entry; a repeated member name inside
// a record is a duplicate_field error instead.
TEST(PersistedStateText, TimerGivenTwiceKeepsTheLaterOne) {
  const auto read = PersistedState::from_json_text(
      R"({"schemaVersion":2,"timers":{"a":{"activeElapsedSecs":1},"a":{"activeElapsedSecs":2}})" + kTail);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  ASSERT_EQ(read->timers.size(), 1u);
  EXPECT_EQ(read->timers.at("a").active_elapsed_secs, 2.0);
}

}  // namespace
}  // namespace zembo
