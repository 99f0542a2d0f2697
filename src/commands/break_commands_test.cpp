#include "src/commands/break_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
  };
  const std::string null = "null";
  auto refused = [](std::string text) { return shell::CommandAnswer(std::unexpected(std::move(text))); };
  const Step steps[] = {
      {"start_break", R"({"breakId":"nope"})", refused("Unknown break: nope"), {}, {}},
      {"complete_break", R"({"breakId":"lookaway"})", refused("No break is active"), {}, {}},
      {"start_break", R"({"breakId":"lookaway"})", null, {"break_started"},
       {"break_started", "state_changed", "break_tick"}},
      {"complete_break", R"({"breakId":"lookaway"})", refused("End Early is not available yet"), {}, {}},
      {"skip_break", R"({"breakId":"lookaway"})", null, {"break_skipped"}, {"break_ended", "state_changed"}},
      {"snooze_break", R"({"breakId":"posture","minutes":10})", null,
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
    clock_->advance(1000);
    const std::string state_before = file(paths_.state_file);
    const auto journal_before = journal_kinds().size();
    const auto events_before = event_names().size();
    EXPECT_EQ(call(step.command, step.args), step.answer);
    const auto journal = journal_kinds();
    const auto events = event_names();
    EXPECT_EQ(std::vector<std::string>(journal.begin() + static_cast<long>(journal_before), journal.end()),
              step.journal);
    EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<long>(events_before), events.end()), step.events);
    EXPECT_EQ(file(paths_.state_file) != state_before, step.answer.has_value()) << "state saved only on success";
  }
}

TEST_F(BreakCommandsTest, GetStateAnswersTheSnapshotAtTheClocksNow) {
  start();
  clock_->advance(1234);
  const RuntimeSnapshot expected =
      state_->scheduler_lock.lock().value()->snapshot(testing::kStartMs + 1234);
  EXPECT_EQ(call("get_state"), json::to_compact_text(expected));
  EXPECT_THAT(call("get_state").value(), ::testing::HasSubstr(R"("nowEpochMs":1773136801234)"));
}

}  // namespace
}  // namespace zembo::commands
