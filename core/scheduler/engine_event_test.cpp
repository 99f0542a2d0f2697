/*
 * Checks the journal line of each event alternative through one parameterized test. Each LogCase
 * pairs an event with the expected kind and payload text, and the test calls log_parts and
 * compares both. A null kind means that no line may be produced, and the test then returns before
 * it looks at the payload. A new event alternative should get a case in the list at the end.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/json/json_text.h"
#include "core/scheduler/engine_event.h"

namespace zembo {
namespace {

struct LogCase {
  const char* name;
  EngineEvent event;
  const char* kind;  // nullptr: no journal line
  // Exact compact JSON text, so key order and spacing count; it is not read when `kind` is null.
  const char* payload;

  // GoogleTest finds this by argument-dependent lookup and prints the case name in messages
  // instead of the object's raw bytes.
  friend void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }
};

// The fields are filled by position, in the order BreakWarning declares them. Those missing from
// the expected payload show that log_parts leaves them out.
BreakWarning sample_warning() {
  return BreakWarning{"posture", "Correct Posture", 7, "coral", "Sit tall.", {"blink"}, {"Blink"}};
}

// The times fit together: the break starts at 1 ms, and 80 % of 300 seconds is 240000 ms, so
// ending early is possible from 240001.
ActiveBreak sample_break() { return ActiveBreak{"walk", "Walk Away", 300, 12, 1, 1, 240001, "sun", "Move.", {}, {}}; }

class EngineEventLogTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(EngineEventLogTest, GivesJournalKindAndSortedPayload) {
  const LogCase& c = GetParam();
  const auto parts = c.event.log_parts();
  if (c.kind == nullptr) {
    EXPECT_FALSE(parts.has_value());
    return;
  }
  // This must stop the test on failure, because the lines below dereference the optional.
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->kind, c.kind);
  EXPECT_EQ(json::compact_text(parts->payload), c.payload);
}

// BreaksCovered appears twice, with and without covered ids, to pin down the empty array. The last
// argument names each test after its case, so case names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryVariant, EngineEventLogTest,
    ::testing::Values(
        LogCase{"warning_shown", EngineEvent::WarningShown{sample_warning()}, "break_warning",
                R"({"breakId":"posture","name":"Correct Posture"})"},
        LogCase{"break_started", EngineEvent::BreakStarted{sample_break()}, "break_started",
                R"({"breakId":"walk","durationSecs":300})"},
        LogCase{"break_completed", EngineEvent::BreakCompleted{"walk", true}, "break_completed",
                R"({"automatic":true,"breakId":"walk"})"},
        LogCase{"break_skipped", EngineEvent::BreakSkipped{"blink"}, "break_skipped", R"({"breakId":"blink"})"},
        LogCase{"break_snoozed", EngineEvent::BreakSnoozed{"blink", 10}, "break_snoozed",
                R"({"breakId":"blink","minutes":10})"},
        LogCase{"break_bundled", EngineEvent::BreakBundled{"blink", "lookaway"}, "break_bundled",
                R"({"breakId":"blink","intoBreakId":"lookaway"})"},
        LogCase{"shield_started", EngineEvent::PriorityShieldStarted{"lookaway"}, "priority_shield_started",
                R"({"breakId":"lookaway"})"},
        LogCase{"shield_released", EngineEvent::PriorityShieldReleased{"lookaway"}, "priority_shield_released",
                R"({"breakId":"lookaway"})"},
        LogCase{"breaks_covered", EngineEvent::BreaksCovered{"walk", {"posture", "blink"}}, "breaks_covered",
                R"({"breakId":"walk","coveredBreakIds":["posture","blink"]})"},
        LogCase{"breaks_covered_none", EngineEvent::BreaksCovered{"blink", {}}, "breaks_covered",
                R"({"breakId":"blink","coveredBreakIds":[]})"},
        LogCase{"close_warning", EngineEvent::CloseWarning{}, nullptr, ""},
        LogCase{"close_overlays", EngineEvent::CloseOverlays{}, nullptr, ""},
        LogCase{"app_paused", EngineEvent::AppPaused{"rest of day"}, "app_paused", R"({"label":"rest of day"})"},
        LogCase{"app_resumed", EngineEvent::AppResumed{}, "app_resumed", "{}"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zembo
