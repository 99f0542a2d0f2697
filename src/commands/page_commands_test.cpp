/*
 * Checks the page command handler through the fixture's `call`, which takes a command name and
 * JSON argument text and gives the answer or the error text. Tests that need registered state run
 * `start()` first; one leaves it out to see the refusal. Where a refused call must change nothing,
 * a Footprint is taken before and after and the two are compared. The remaining tests provoke
 * failures below the argument check: poisoned locks, a page event that throws, and a thread that
 * cannot be created.
 */
#include "src/commands/page_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/commands/testing/command_fixture.h"
#include "src/shell/testing/failing_thread_creation.h"

namespace zembo::commands {
namespace {

using testing::CommandFixture;
using ::testing::HasSubstr;

// What a refused call must leave as it was.
struct Footprint {
  std::string settings_file;
  std::string state_file;
  std::vector<std::string> journal;
  // Only the counts are kept: a refused call must add no entry, so equal numbers are enough.
  std::size_t page_events = 0;
  std::size_t host_calls = 0;
  // The answer of get_state, or its error text when it is refused.
  std::string snapshot;

  friend bool operator==(const Footprint&, const Footprint&) = default;
};

class PageCommandsTest : public CommandFixture {
 protected:
  // Calls get_state first and reads the files and counts after it. Two footprints can only be
  // equal if get_state itself adds no journal line, page event or host call, as the second one
  // includes a further call.
  Footprint footprint() {
    auto snapshot = call("get_state");
    return {file(paths_.settings_file),    file(paths_.state_file),    journal_lines(),
            app_.page_bus.events().size(), app_.log->entries().size(), snapshot ? *snapshot : snapshot.error()};
  }
};

TEST_F(PageCommandsTest, WrongArgumentsAreRefusedNamingCommandAndKeyAndNothingChanges) {
  start();
  const std::string valid_settings = json::to_compact_text(Settings::defaults());
  std::string priority_300 = valid_settings;
  // `"priority":` is 11 characters long, so this replaces the one character after its first
  // occurrence: a one-digit priority becomes 300, which does not fit a u8, as that ends at 255.
  priority_300.replace(priority_300.find("\"priority\":") + 11, 1, "300");
  struct Case {
    std::string command;
    std::string args;
    std::string key;
    std::string reason;
  };
  // Several numbers lie one past the end of their type: 18446744073709551616 is 2^64 for u64,
  // 4294967296 is 2^32 for u32 and 9223372036854775808 is 2^63 for i64. A whole number written as
  // 5.0 is refused too, and so is a category with a capital letter. A mistake inside a nested
  // value is reported under the outer key: a classification without `category` names
  // `classifications`.
  const Case cases[] = {
      {"start_break", "{}", "breakId", "missing field `breakId`"},
      {"start_break", R"({"breakId":null})", "breakId", "invalid type: null, expected a string"},
      {"start_break", R"({"breakId":5})", "breakId", "invalid type: integer `5`, expected a string"},
      {"snooze_break", R"({"breakId":"blink","minutes":5.0})", "minutes", "expected u64"},
      {"snooze_break", R"({"breakId":"blink","minutes":-5})", "minutes", "invalid value: integer `-5`, expected u64"},
      {"snooze_break", R"({"breakId":"blink","minutes":"5"})", "minutes", "invalid type: string \"5\", expected u64"},
      {"snooze_break", R"({"breakId":"blink","minutes":18446744073709551616})", "minutes", "expected u64"},
      {"snooze_break", R"({"minutes":5})", "breakId", "missing field `breakId`"},
      {"query_activity_dashboard", R"({"days":-1})", "days", "invalid value: integer `-1`, expected u32"},
      {"query_activity_dashboard", R"({"days":4294967296})", "days", "expected u32"},
      {"classify_activity",
       R"({"sessionId":"s","sourceId":9223372036854775808,"category":"productive","useNextTime":true,"domainWide":false})",
       "sourceId", "expected i64"},
      {"classify_activity",
       R"({"sessionId":"s","sourceId":1,"category":"Productive","useNextTime":true,"domainWide":false})", "category",
       "Productive"},
      {"classify_activity",
       R"({"sessionId":"s","sourceId":1,"category":"productive","useNextTime":"true","domainWide":false})",
       "useNextTime", "invalid type: string \"true\", expected a boolean"},
      {"complete_session_review", R"({"sessionId":"s","classifications":{}})", "classifications",
       "invalid type: map, expected a sequence"},
      {"complete_session_review",
       R"({"sessionId":"s","classifications":[{"sourceId":1,"useNextTime":false,"domainWide":false}]})",
       "classifications", "missing field `category`"},
      {"save_settings", R"({"settings":)" + priority_300 + "}", "settings", "expected u8"},
      {"save_settings", R"({"settings":{"schemaVersion":3}})", "settings", "missing field `breaks`"},
      {"set_tracking_enabled", R"({"enabled":0})", "enabled", "invalid type: integer `0`, expected a boolean"},
      {"pause", R"({"mode":["15m"]})", "mode", "expected a string"},
      {"delete_classification_rule", R"({"id":1.5})", "id", "expected i64"},
      {"export_activity", R"({"format":null})", "format", "invalid type: null, expected a string"},
  };
  const Footprint before = footprint();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args);
    auto answer = call(c.command, c.args);
    ASSERT_FALSE(answer.has_value());
    EXPECT_THAT(answer.error(), ::testing::StartsWith("command " + c.command + ": invalid argument `" + c.key + "`: "));
    EXPECT_THAT(answer.error(), HasSubstr(c.reason));
  }
  // Compared once after the whole table, so a trace left by one of the cases shows up here.
  EXPECT_EQ(footprint(), before);
}

TEST_F(PageCommandsTest, NamesMatchExactlyAndExtraKeysAreIgnored) {
  start();
  EXPECT_EQ(call("Get_state"), std::unexpected(std::string("<not handled>")));
  EXPECT_EQ(call("get_state "), std::unexpected(std::string("<not handled>")));
  EXPECT_TRUE(call("get_state", R"({"unused":[1,2]})"));
  // A range of 0 days is raised to 1 rather than refused. The 14 characters are the length of
  // `{"rangeDays":1`.
  EXPECT_EQ(call("query_activity_dashboard", R"({"days":0,"extra":"x"})").value().substr(0, 14), R"({"rangeDays":1)");
  // 3 is a valid u64 and passes the argument check; the refusal comes from the command's own rule
  // and so has no "invalid argument" prefix.
  EXPECT_EQ(call("snooze_break", R"({"breakId":"blink","minutes":3})"),
            std::unexpected(std::string("Snooze must be 1, 5, or 10 minutes")));
}

TEST_F(PageCommandsTest, CommandsNeedingTheStateAreRefusedBeforeItIsRegistered) {
  // `start()` is left out here, so no state is registered.
  auto answer = call("get_state");
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error(), HasSubstr("get_state"));
  EXPECT_THAT(answer.error(), HasSubstr("`state`"));
  answer = call("query_activity_dashboard", R"({"days":7})");
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error(), HasSubstr("`state`"));
  // The panels need no state; without a declared window they say so.
  EXPECT_EQ(call("show_settings"), std::unexpected(std::string("Settings window is unavailable")));
}

// Every command that takes a poisoned lock answers the poisoned-lock text
// (the current session answers null) and the program keeps answering.
TEST_F(PageCommandsTest, PoisonedLocksAnswerThePoisonedText) {
  start();
  const std::string poisoned = "poisoned lock: another task failed inside";
  // Valid settings, so that the refusal comes from the lock and not from the argument check.
  const std::string settings = R"({"settings":)" + json::to_compact_text(Settings::defaults()) + "}";
  state_->scheduler_lock.mark_poisoned();
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
           {"get_state", "{}"},
           {"get_settings", "{}"},
           {"save_settings", settings},
           {"pause", R"({"mode":"15m"})"},
           {"resume", "{}"},
           {"start_break", R"({"breakId":"blink"})"},
           {"complete_break", R"({"breakId":"blink"})"},
           {"skip_break", R"({"breakId":"blink"})"},
           {"snooze_break", R"({"breakId":"blink","minutes":5})"},
           {"copy_diagnostics", "{}"},
           {"set_tracking_enabled", R"({"enabled":false})"},
       }) {
    EXPECT_EQ(call(name, args), std::unexpected(poisoned)) << name;
  }
  EXPECT_EQ(file(paths_.settings_file), json::to_pretty_text(Settings::defaults()) + "\n");
  EXPECT_TRUE(call("get_tracking_status")) << "the activity lock is still sound";

  // From here both locks are poisoned. The arguments below are well formed, but session "s" and
  // rule 1 need not exist, since the lock is refused before the store is asked.
  state_->activity_lock.mark_poisoned();
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
           {"get_tracking_status", "{}"},
           {"pause_tracking", "{}"},
           {"resume_tracking", "{}"},
           {"get_session_review", R"({"sessionId":"s"})"},
           {"query_activity_dashboard", R"({"days":7})"},
           {"classify_activity",
            R"({"sessionId":"s","sourceId":1,"category":"break","useNextTime":false,"domainWide":false})"},
           {"complete_session_review", R"({"sessionId":"s","classifications":[]})"},
           {"save_classification_rule", R"({"sourceId":1,"category":"break","domainWide":false})"},
           {"get_classification_rules", "{}"},
           {"delete_classification_rule", R"({"id":1})"},
           {"export_activity", R"({"format":"csv"})"},
           {"delete_activity_history", "{}"},
       }) {
    EXPECT_EQ(call(name, args), std::unexpected(poisoned)) << name;
  }
  EXPECT_EQ(call("get_current_session"), std::string("null"));
  EXPECT_TRUE(std::filesystem::is_empty(paths_.exports_dir));
  EXPECT_TRUE(app_.page_bus.events().empty());
}

// A body that fails unexpectedly answers a text instead of unwinding into
// the event loop, and the lock it held is poisoned from then on.
TEST_F(PageCommandsTest, AnExceptionInsideACommandAnswersAndPoisonsTheLockItHeld) {
  start();
  // Makes the fixture's page bus throw when something is sent. classify_activity sends while its
  // guard is still alive, so the exception passes through the locked section.
  app_.throw_on_emit = true;
  // "review_status_changed" is sent under the activity lock.
  EXPECT_EQ(call("classify_activity",
                 R"({"sessionId":"none","sourceId":1,"category":"break","useNextTime":false,"domainWide":false})"),
            std::unexpected(std::string("command classify_activity failed: cannot send review_status_changed")));
  // Switched off again so that the answers below show the poisoned lock and not a second failed
  // send.
  app_.throw_on_emit = false;
  EXPECT_EQ(call("get_tracking_status"), std::unexpected(std::string("poisoned lock: another task failed inside")));
  EXPECT_EQ(call("get_current_session"), std::string("null"));
  EXPECT_TRUE(call("get_state")) << "the scheduler lock is untouched";
}

// The worker starts with the first command that needs it; when the system
// has no thread to give, that command answers why, changes nothing, and the
// next one tries again.
TEST_F(PageCommandsTest, AWorkerThatCannotStartIsTheCommandsAnswer) {
  start();
  const Footprint before = footprint();
  // The second command meets the same failure, which shows that the first attempt is not
  // remembered as a started worker.
  for (const char* name : {"export_activity", "save_settings"}) {
    // Comparing with a std::string compares the characters; two `const char*` would compare
    // addresses.
    const std::string args = name == std::string("save_settings")
                                 ? R"({"settings":)" + Settings::defaults().to_compact_text() + "}"
                                 : R"({"format":"csv"})";
    // Lives for one pass of the loop, so threads can be created again by the time the footprint is
    // taken.
    shell::testing::FailingThreadCreation no_threads;
    EXPECT_EQ(call(name, args), std::unexpected("command " + std::string(name) +
                                                " failed: unable to start the command worker: Resource "
                                                "temporarily unavailable"));
  }
  EXPECT_EQ(footprint(), before);
  EXPECT_EQ(call("get_current_session"), std::string("null"));
}

}  // namespace
}  // namespace zembo::commands
