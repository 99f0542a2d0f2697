/*
 * Drives the break commands through the page's command interface and compares everything a command
 * leaves behind: its answer, the journal kinds, the page events and the saved state file. The
 * first test is one long scenario in which the clock moves before each step, so its steps depend
 * on their order and on the time between them. The second reads a snapshot back from JSON and
 * checks the time left on a snoozed break.
 */
#include "src/commands/break_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "src/commands/testing/command_fixture.h"

namespace zembo::commands {
namespace {

using testing::CommandFixture;

class BreakCommandsTest : public CommandFixture {};

// Each step runs on the scheduler left by the one before: the answer, the
// journal kinds and page events it adds, and whether state.json was saved
// (only when the scheduler accepted the command).
TEST_F(BreakCommandsTest, BreakCommandsAnswerJournalSendAndSaveOnlyOnSuccess) {
  start();
  struct Step {
    std::string command;
    std::string args;
    shell::CommandAnswer answer;
    std::vector<std::string> journal;
    std::vector<std::string> events;
    std::int64_t after_ms = 1000;  // since the step before
  };
  // A command without a value answers the JSON text null, not an empty string.
  const std::string null = "null";
  auto refused = [](std::string text) { return shell::CommandAnswer(std::unexpected(std::move(text))); };
  // The times add up across steps. The break starts in the third step, and the refused ending
  // comes 1 s later. The next step waits 7 s more, so 8 of 10 seconds have passed, exactly the 80
  // % needed. Inserting a step or changing a delay here moves that point.
  const Step steps[] = {
      {"start_break", R"({"breakId":"nope"})", refused("Unknown break: nope"), {}, {}},
      {"complete_break", R"({"breakId":"lookaway"})", refused("No break is active"), {}, {}},
      {"start_break",
       R"({"breakId":"lookaway"})",
       null,
       {"break_started"},
       {"break_started", "state_changed", "break_tick"}},
      {"complete_break", R"({"breakId":"lookaway"})", refused("End Early is not available yet"), {}, {}},
      // Ending early opens at 80 % of the 10-second break.
      {"complete_break",
       R"({"breakId":"lookaway"})",
       null,
       {"breaks_covered", "break_completed"},
       {"break_ended", "state_changed"},
       7000},
      {"start_break",
       R"({"breakId":"lookaway"})",
       null,
       {"break_started"},
       {"break_started", "state_changed", "break_tick"}},
      {"skip_break", R"({"breakId":"lookaway"})", null, {"break_skipped"}, {"break_ended", "state_changed"}},
      {"snooze_break",
       R"({"breakId":"posture","minutes":10})",
       null,
       {"break_bundled", "break_bundled", "priority_shield_started", "break_snoozed"},
       {"break_ended", "state_changed"}},
      {"snooze_break", R"({"breakId":"posture","minutes":3})", refused("Snooze must be 1, 5, or 10 minutes"), {}, {}},
      {"pause", R"({"mode":"forever"})", refused("Unknown pause mode"), {}, {}},
      {"pause", R"({"mode":"15m"})", null, {"app_paused"}, {"state_changed"}},
      {"resume", "{}", null, {"app_resumed"}, {"state_changed"}},
      {"resume", "{}", null, {"app_resumed"}, {"state_changed"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command + " " + step.args);
    // The clock moves before the command, so a step's delay counts towards its own result.
    clock_->advance(step.after_ms);
    const std::string state_before = file(paths_.state_file);
    // The journal and event lists keep growing, so their sizes are noted here and just the new
    // tail is compared below.
    const auto journal_before = journal_kinds().size();
    const auto events_before = event_names().size();
    EXPECT_EQ(call(step.command, step.args), step.answer);
    const auto journal = journal_kinds();
    const auto events = event_names();
    EXPECT_EQ(std::vector<std::string>(journal.begin() + static_cast<long>(journal_before), journal.end()),
              step.journal);
    EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<long>(events_before), events.end()), step.events);
    // Compares the file's content, so a refused command must leave the text exactly as it was, and
    // an accepted one must change it. That includes the second resume in a row.
    EXPECT_EQ(file(paths_.state_file) != state_before, step.answer.has_value()) << "state saved only on success";
  }
  std::vector<std::string> ended;
  for (const auto& event : app_.page_bus.events()) {
    if (event.name == "break_ended") ended.push_back(event.payload_json);
  }
  // Guards the call to front(), which is undefined on an empty list.
  ASSERT_FALSE(ended.empty());
  // The first break to end is the one completed early by command, hence "automatic" is false.
  EXPECT_EQ(ended.front(), R"({"automatic":false,"breakId":"lookaway","outcome":"completed"})");
}

// The snapshot is taken at the clock's now of the call: a snooze made a
// minute earlier shows the time it has left by then.
TEST_F(BreakCommandsTest, GetStateAnswersTheSnapshotAtTheClocksNow) {
  start();
  ASSERT_EQ(call("start_break", R"({"breakId":"lookaway"})"), std::string("null"));
  ASSERT_EQ(call("snooze_break", R"({"breakId":"lookaway","minutes":5})"), std::string("null"));
  clock_->advance(61'234);
  // The answer is parsed back into a record, so this also fails if the snapshot's JSON can't be
  // read again.
  auto snapshot = json::from_json_text<RuntimeSnapshot>(call("get_state").value());
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->now_epoch_ms, testing::kStartMs + 61'234);
  const auto lookaway = std::ranges::find(snapshot->timers, std::string("lookaway"), &TimerSnapshot::id);
  // A missing timer stops the test here, before the end iterator would be read through.
  ASSERT_NE(lookaway, snapshot->timers.end());
  EXPECT_TRUE(lookaway->snoozed);
  // 300 - 61.234 = 238.766, so rounding down would show 238.
  EXPECT_EQ(lookaway->remaining_secs, 239u) << "300 s of snooze less 61.234 s, rounded up";
}

}  // namespace
}  // namespace zembo::commands
