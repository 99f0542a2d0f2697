/*
 * Pins the exact compact JSON text that the scheduler's snapshot records turn into. Three small
 * builders make a heads-up, a running break and a timer with fixed values. The tests compare the
 * text of these records, first alone and then nested in a whole snapshot, with literal strings.
 * Because the comparison is by text, member names, member order, number format and the use of null
 * are all part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/scheduler/runtime_snapshot.h"

namespace zembo {
namespace {

// The fields are filled by position, so the values must follow the declaration order of
// BreakWarning. One covered break is enough to show that ids and names are written as two parallel
// lists.
BreakWarning warning() {
  return BreakWarning{"lookaway", "Look Away", 1772445605000, "sky", "Far.", {"blink"}, {"Blink"}};
}

// The lists default to empty so that a test can check the [] form, and the full snapshot passes
// its own. The times agree with each other: a 5 second break may end early after 80 %, which is
// 4000 ms after its start.
ActiveBreak active(std::vector<std::string> ids = {}, std::vector<std::string> names = {}) {
  return ActiveBreak{"blink",         "Blink",       5,      4,        1772445600000,
                     1772445600000,   1772445604000, "mint", "Close.", std::move(ids),
                     std::move(names)};
}

// Takes as parameters the two fields whose text form varies. Progress is stored as given, not
// worked out: 0.03 agrees with 291 of 300 seconds left (9 / 300), while the other values passed in
// leave 291 as it is.
TimerSnapshot timer(double progress, std::optional<std::string> bundled_into) {
  return TimerSnapshot{"blink", "Blink",  true,   1,        300,  5,
                       291,     progress, "mint", "Close.", true, std::move(bundled_into)};
}

TEST(RuntimeSnapshotText, BreakWarningMembersInOrder) {
  EXPECT_EQ(json::to_compact_text(warning()),
            R"({"breakId":"lookaway","name":"Look Away","endsAtEpochMs":1772445605000,"accent":"sky",)"
            R"("guidance":"Far.","coveredBreakIds":["blink"],"coveredBreakNames":["Blink"]})");
}

TEST(RuntimeSnapshotText, ActiveBreakWithEmptyCoveredLists) {
  EXPECT_EQ(json::to_compact_text(active()),
            R"({"breakId":"blink","name":"Blink","durationSecs":5,"remainingSecs":4,)"
            R"("startedAtEpochMs":1772445600000,"controlsUnlockAtEpochMs":1772445600000,)"
            R"("endEarlyAtEpochMs":1772445604000,"accent":"mint","guidance":"Close.",)"
            R"("coveredBreakIds":[],"coveredBreakNames":[]})");
}

TEST(RuntimeSnapshotText, TimerSnapshotProgressAndFold) {
  EXPECT_EQ(json::to_compact_text(timer(0.03, "lookaway")),
            R"({"id":"blink","name":"Blink","enabled":true,"priority":1,"intervalSecs":300,"durationSecs":5,)"
            R"("remainingSecs":291,"progress":0.03,"accent":"mint","guidance":"Close.","snoozed":true,)"
            R"("bundledInto":"lookaway"})");
  // A whole double must keep its fraction part, 1.0 and not 1. The closing brace in the second
  // search also proves that bundledInto is the last member.
  const std::string whole = json::to_compact_text(timer(1.0, std::nullopt));
  EXPECT_NE(whole.find(R"("progress":1.0,)"), std::string::npos) << whole;
  EXPECT_NE(whole.find(R"("bundledInto":null})"), std::string::npos) << whole;
  // JSON has no way to write NaN, so a progress that is not finite has to come out as null for the
  // text to stay parseable.
  const std::string not_finite = json::to_compact_text(timer(std::nan(""), std::nullopt));
  EXPECT_NE(not_finite.find(R"("progress":null,)"), std::string::npos) << not_finite;
}

TEST(RuntimeSnapshotText, QuietSnapshotWritesNulls) {
  // Empty optionals must appear as null members and not be left out, while an empty timer list
  // stays [] and a zero quiet time stays 0.
  const RuntimeSnapshot snapshot{"Protecting your focus",
                                 false,
                                 std::nullopt,
                                 3,
                                 true,
                                 {},
                                 std::nullopt,
                                 std::nullopt,
                                 0,
                                 std::nullopt,
                                 1772445600000};
  EXPECT_EQ(json::to_compact_text(snapshot),
            R"({"status":"Protecting your focus","paused":false,"pauseLabel":null,"idleSecs":3,)"
            R"("scheduleActive":true,"timers":[],"warning":null,"activeBreak":null,"quietRemainingSecs":0,)"
            R"("priorityShieldBreakId":null,"nowEpochMs":1772445600000})");
}

TEST(RuntimeSnapshotText, FullSnapshotNestsRecordsInTheirOwnOrder) {
  // Fills the optional members and uses extreme numbers. The largest 64-bit unsigned value would
  // lose digits if it passed through a double and turn negative if it passed through a signed
  // type; -1 shows that the epoch time is written as signed.
  const RuntimeSnapshot snapshot{"Taking a break",
                                 true,
                                 "Paused until 3:05 PM",
                                 std::numeric_limits<std::uint64_t>::max(),
                                 false,
                                 {timer(0.5, std::nullopt)},
                                 warning(),
                                 active({"x"}, {"X"}),
                                 60,
                                 "lookaway",
                                 -1};
  EXPECT_EQ(json::to_compact_text(snapshot),
            R"({"status":"Taking a break","paused":true,"pauseLabel":"Paused until 3:05 PM",)"
            R"("idleSecs":18446744073709551615,"scheduleActive":false,"timers":[{"id":"blink","name":"Blink",)"
            R"("enabled":true,"priority":1,"intervalSecs":300,"durationSecs":5,"remainingSecs":291,)"
            R"("progress":0.5,"accent":"mint","guidance":"Close.","snoozed":true,"bundledInto":null}],)"
            R"("warning":{"breakId":"lookaway","name":"Look Away","endsAtEpochMs":1772445605000,"accent":"sky",)"
            R"("guidance":"Far.","coveredBreakIds":["blink"],"coveredBreakNames":["Blink"]},)"
            R"("activeBreak":{"breakId":"blink","name":"Blink","durationSecs":5,"remainingSecs":4,)"
            R"("startedAtEpochMs":1772445600000,"controlsUnlockAtEpochMs":1772445600000,)"
            R"("endEarlyAtEpochMs":1772445604000,"accent":"mint","guidance":"Close.",)"
            R"("coveredBreakIds":["x"],"coveredBreakNames":["X"]},"quietRemainingSecs":60,)"
            R"("priorityShieldBreakId":"lookaway","nowEpochMs":-1})");
}

}  // namespace
}  // namespace zembo
