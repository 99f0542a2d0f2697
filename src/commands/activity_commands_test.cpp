/*
 * Runs the tracking, review, rule, dashboard and export commands by name with JSON arguments and
 * checks their effects: the answer or error text, the journal, the page events, the database rows
 * and the files. Each test calls start() before anything else, with or without settings that allow
 * tracking. observe() then feeds the running session, while finished_session() writes a past one
 * straight into the tables. Events and journal entries pile up during a test, so the checks either
 * count from a mark or compare the whole list since the start.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "src/commands/dashboard_commands.h"
#include "src/commands/review_commands.h"
#include "src/commands/testing/command_fixture.h"
#include "src/commands/tracking_commands.h"

namespace zembo::commands {
namespace {

using testing::CommandFixture;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class ActivityCommandsTest : public CommandFixture {
 protected:
  // Returns the list by value, so a caller's copy stays as it was while later commands send more
  // events.
  std::vector<shell::testing::RecordingPageBus::Event> events() const { return app_.page_bus.events(); }

  // A finished session with 300 seconds of one program, waiting for review.
  std::int64_t finished_session(const std::string& id, const std::string& program) {
    // The session runs from two hours before the start time to 6'900'000 ms before it: 300'000 ms,
    // which matches the 300 active seconds.
    sql("INSERT INTO activity_sessions (id, local_date, started_at_ms, ended_at_ms, active_secs, status) "
        "VALUES (?, '2026-03-10', ?, ?, 300, 'complete')",
        id, testing::kStartMs - 7'200'000, testing::kStartMs - 6'900'000);
    // A program that is already known keeps its row, because the insert is ignored on a conflict.
    // That is why the id is looked up by executable afterwards instead of being taken from the
    // insert.
    sql("INSERT OR IGNORE INTO activity_sources (kind, identity_key, executable, display_name) "
        "VALUES ('application', ?, ?, ?)",
        "app:" + program, program, program);
    const std::int64_t source = std::stoll(scalar("SELECT id FROM activity_sources WHERE executable = ?", program));
    // The segment is written without a classification, so a review of this session has to supply a
    // category for the returned source id.
    sql("INSERT INTO activity_segments (session_id, source_id, started_at_ms, ended_at_ms, duration_secs, "
        "credited_secs, bucket) VALUES (?, ?, ?, ?, 300, 300, 'activity')",
        id, source, testing::kStartMs - 7'200'000, testing::kStartMs - 6'900'000);
    return source;
  }
};

TEST_F(ActivityCommandsTest, PausingAndResumingTrackingJournalsAndSendsTheTrackingState) {
  start(tracking_settings());
  observe("editor");
  for (const auto& [command, kind, paused] :
       std::vector<std::tuple<std::string, std::string, bool>>{{"pause_tracking", "activity_tracking_paused", true},
                                                               {"resume_tracking", "activity_tracking_resumed",
                                                                false}}) {
    SCOPED_TRACE(command);
    // Each round must set the tooltip itself.
    app_.desktop_services.tooltips.clear();
    // The second round starts with the first round's events still in the list, so this count marks
    // where the new ones begin.
    const auto sent_before = events().size();
    EXPECT_EQ(call(command), std::string("null"));
    EXPECT_EQ(journal_kinds().back(), kind);
    EXPECT_THAT(journal_lines().back(), HasSubstr(R"("payload":{})"));
    const auto sent = events();
    // Stops the test here if the count is off, since the lines below index the two new events
    // directly.
    ASSERT_EQ(sent.size(), sent_before + 2);
    EXPECT_EQ(sent[sent_before].name, "tracking_status_changed");
    EXPECT_THAT(sent[sent_before].payload_json, HasSubstr(std::string(R"("paused":)") + (paused ? "true" : "false")));
    EXPECT_EQ(sent[sent_before + 1].name, "current_session_changed");
    EXPECT_EQ(app_.desktop_services.tooltips["zembo-tray"], "Zembo - Protecting your focus");
  }
}

TEST_F(ActivityCommandsTest, SwitchingTrackingNeedsConsentOnlyToSwitchOn) {
  start();
  // Started without arguments, the app has no consent on record. The refusal must also leave the
  // page without an event.
  EXPECT_EQ(call("set_tracking_enabled", R"({"enabled":true})"), std::unexpected(std::string(consent_required_text)));
  EXPECT_TRUE(app_.page_bus.events().empty());

  auto answer = call("set_tracking_enabled", R"({"enabled":false})");
  ASSERT_TRUE(answer);
  EXPECT_THAT(*answer, HasSubstr(R"("enabled":false)"));
  // The refused attempt added nothing, so the whole list is the one event of switching off.
  // Switching off needs no consent and is not journaled.
  EXPECT_EQ(event_names(), std::vector<std::string>{"tracking_status_changed"});
  EXPECT_TRUE(journal_kinds().empty());

  Settings consented = Settings::defaults();
  consented.activity.consented = true;
  // Consent arrives through the ordinary settings command, and the same request that was refused
  // above is then accepted.
  ASSERT_TRUE(call("save_settings", R"({"settings":)" + json::to_compact_text(consented) + "}"));
  EXPECT_THAT(call("set_tracking_enabled", R"({"enabled":true})").value(),
              HasSubstr(R"("status":"Tracking activity")"));
  // The settings file is written with a space after the colon, unlike the compact JSON of the
  // answers, so the two searches need different text.
  EXPECT_THAT(file(paths_.settings_file), HasSubstr(R"("enabled": true)"));
}

TEST_F(ActivityCommandsTest, ReviewsAreRefusedInOrderAndCompletedOnce) {
  start(tracking_settings());
  observe("editor");
  // The guard is a temporary that ends with this statement, and the id is copied out first.
  // Holding the engine's lock longer would get in the way of the commands called below.
  const std::string current = state_->activity_lock.lock().value()->current_session().value().id;
  const std::int64_t source = finished_session("11111111-1111-4111-8111-111111111111", "mail");
  // Begins with a comma and closes the outer object, so it has to be appended to an argument text
  // that ends right after the session id.
  const std::string classify = R"(,"classifications":[{"sourceId":)" + std::to_string(source) +
                               R"(,"category":"productive","useNextTime":false,"domainWide":false}]})";
  struct Refusal {
    std::string args;
    std::string text;
  };
  // All three send an empty classification list, yet get different texts. The session must exist,
  // then must not be the current one, and the missing categories are complained about last.
  const Refusal refusals[] = {
      {R"({"sessionId":"missing","classifications":[]})", "Activity data error: Activity session not found"},
      {R"({"sessionId":")" + current + R"(","classifications":[]})",
       "Activity data error: The current session can be reviewed after it is complete"},
      {R"({"sessionId":"11111111-1111-4111-8111-111111111111","classifications":[]})",
       "Activity data error: Choose a category for every meaningful activity"},
  };
  for (const Refusal& refusal : refusals) {
    EXPECT_EQ(call("complete_session_review", refusal.args), std::unexpected(refusal.text)) << refusal.args;
  }
  EXPECT_EQ(call("get_session_review", R"({"sessionId":"missing"})"),
            std::unexpected(std::string("Activity data error: Activity session not found")));
  // A refusal leaves no trace, so the lists checked after the successful review hold that review's
  // entries alone.
  EXPECT_TRUE(journal_kinds().empty());
  EXPECT_TRUE(app_.page_bus.events().empty());

  EXPECT_EQ(call("complete_session_review", R"({"sessionId":"11111111-1111-4111-8111-111111111111")" + classify),
            std::string("null"));
  EXPECT_EQ(journal_kinds(), std::vector<std::string>{"activity_session_reviewed"});
  // The count of 1 is the single classification sent, for the one segment that finished_session()
  // wrote.
  EXPECT_THAT(journal_lines().back(),
              HasSubstr(R"("payload":{"activities":1,"sessionId":"11111111-1111-4111-8111-111111111111"})"));
  EXPECT_EQ(event_names(),
            (std::vector<std::string>{"review_status_changed", "tracking_status_changed", "current_session_changed"}));
  // The first event names the session but carries no review result; the status is read back with
  // get_session_review below.
  EXPECT_EQ(app_.page_bus.events().front().payload_json, R"({"sessionId":"11111111-1111-4111-8111-111111111111"})");
  EXPECT_THAT(call("get_session_review", R"({"sessionId":"11111111-1111-4111-8111-111111111111"})").value(),
              HasSubstr(R"("reviewStatus":"reviewed")"));
}

TEST_F(ActivityCommandsTest, ClassifyingSendsTheReviewStatusEvenForAnUnknownSession) {
  start(tracking_settings());
  // No session "nobody" was created, yet the answer is null and not an error, and the event
  // repeats the id exactly as it was given.
  EXPECT_EQ(call("classify_activity",
                 R"({"sessionId":"nobody","sourceId":4,"category":"break","useNextTime":false,"domainWide":false})"),
            std::string("null"));
  ASSERT_EQ(event_names(), std::vector<std::string>{"review_status_changed"});
  EXPECT_EQ(app_.page_bus.events().front().payload_json, R"({"sessionId":"nobody"})");
  EXPECT_TRUE(journal_kinds().empty());
}

// The engine's source cache is emptied with every rule change, so the very
// next observation of the program takes the rule's category, and loses it
// again once the rule is deleted.
TEST_F(ActivityCommandsTest, ARuleSavedOrDeletedChangesTheNextObservationsCategory) {
  start(tracking_settings());
  for (int i = 0; i < 3; ++i) observe("game");
  const std::string source = scalar("SELECT id FROM activity_sources WHERE executable = 'game'");
  ASSERT_FALSE(source.empty());
  // Reads the category of the latest segment that has a source. The engine is flushed first, so
  // that observations it still holds in memory reach the table before the query.
  auto newest_category = [this] {
    {
      // The inner block ends the lock before the query runs, and before the next command or
      // observation needs the engine.
      auto engine = state_->activity_lock.lock();
      EXPECT_TRUE((*engine)->flush(clock_->now_epoch_ms()));
    }
    return scalar("SELECT classification FROM activity_segments WHERE source_id IS NOT NULL ORDER BY id DESC LIMIT 1");
  };
  // scalar() gives an SQL null as the text "NULL", which here means that the segment has no
  // category.
  EXPECT_EQ(newest_category(), "NULL");

  EXPECT_EQ(call("save_classification_rule",
                 R"({"sourceId":)" + source + R"(,"category":"distraction","domainWide":false})"),
            std::string("null"));
  auto rules = call("get_classification_rules");
  ASSERT_TRUE(rules);
  EXPECT_THAT(*rules, HasSubstr(R"("category":"distraction")"));
  for (int i = 0; i < 3; ++i) observe("game");
  EXPECT_EQ(newest_category(), "distraction");

  // One rule has been saved, so the query needs no condition to find its id.
  const std::string rule = scalar("SELECT id FROM classification_rules");
  EXPECT_EQ(call("delete_classification_rule", R"({"id":)" + rule + "}"), std::string("null"));
  EXPECT_EQ(call("get_classification_rules"), std::string("[]"));
  for (int i = 0; i < 3; ++i) observe("game");
  // Back to no category: the deleted rule must not live on in the observations that follow it.
  EXPECT_EQ(newest_category(), "NULL");
  // Neither saving nor deleting a rule sends an event or writes to the journal, so the page has to
  // ask for the rules again itself.
  EXPECT_TRUE(app_.page_bus.events().empty());
  EXPECT_TRUE(journal_kinds().empty());
}

TEST_F(ActivityCommandsTest, DeletingTheHistorySendsANullCurrentSession) {
  start(tracking_settings());
  for (int i = 0; i < 3; ++i) observe("editor");
  // With a past session beside the running one, the row count of 0 below shows that both are gone.
  finished_session("22222222-2222-4222-8222-222222222222", "mail");
  EXPECT_NE(call("get_current_session"), std::string("null"));

  EXPECT_EQ(call("delete_activity_history"), std::string("null"));
  EXPECT_EQ(journal_kinds(), std::vector<std::string>{"activity_history_deleted"});
  EXPECT_THAT(journal_lines().back(), HasSubstr(R"("payload":{})"));
  const auto sent = app_.page_bus.events();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].name, "tracking_status_changed");
  EXPECT_EQ(sent[1].name, "current_session_changed");
  // The event carries a JSON null rather than being left out, which tells the page to drop the
  // session it shows.
  EXPECT_EQ(sent[1].payload_json, "null");
  EXPECT_EQ(call("get_current_session"), std::string("null"));
  EXPECT_EQ(scalar("SELECT count(*) FROM activity_sessions"), "0");
}

TEST_F(ActivityCommandsTest, DashboardDaysReachTheStoreUnchanged) {
  start(tracking_settings());
  // The smallest and largest 32-bit values both pass the argument reader, and the range in the
  // answer is held between 1 and 90: 0 becomes 1, and 4294967295 becomes 90.
  EXPECT_THAT(call("query_activity_dashboard", R"({"days":0})").value(), StartsWith(R"({"rangeDays":1,)"));
  EXPECT_THAT(call("query_activity_dashboard", R"({"days":4294967295})").value(), StartsWith(R"({"rangeDays":90,)"));
}

// The export goes to a temporary file first and takes its name only once it
// is complete; the exports folder is then opened.
TEST_F(ActivityCommandsTest, ExportsAreNamedByTheLocalTimeAndOpenTheirFolder) {
  start(tracking_settings());
  finished_session("33333333-3333-4333-8333-333333333333", "mail");
  const std::filesystem::path exports = std::filesystem::absolute(paths_.exports_dir);
  for (const std::string format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    // The clock stands still between the two rounds, so both names carry 10:00:00 and differ in
    // the extension alone.
    const std::filesystem::path expected = exports / ("zembo-activity-20260310-100000." + format);
    // The answer is the absolute path as a JSON string, so the expected path goes through the same
    // encoder to get its quotes and escapes.
    EXPECT_EQ(call("export_activity", R"({"format":")" + format + R"("})"), json::to_compact_text(expected.string()));
    EXPECT_THAT(file(expected), HasSubstr("mail"));
    EXPECT_EQ(app_.desktop_services.opened_folders.back(), paths_.exports_dir);
  }
  for (const auto& entry : std::filesystem::directory_iterator(exports)) {
    EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr("tmp"))) << "temporary file left";
  }
  EXPECT_EQ(app_.desktop_services.opened_folders.size(), 2u);

  // Format names are matched exactly: capital letters are refused just like an unknown or empty
  // name.
  for (const std::string format : {"JSON", "xml", ""}) {
    EXPECT_EQ(call("export_activity", R"({"format":")" + format + R"("})"),
              std::unexpected(std::string(export_format_text)));
  }
  // Still the two folders of the successful exports; a refused format opens nothing.
  EXPECT_EQ(app_.desktop_services.opened_folders.size(), 2u);

  // A file manager that cannot start: its text, and the file stays.
  clock_->advance(1000);
  app_.desktop_services.fail_next("open_folder", "Failed to execute child process “xdg-open”");
  EXPECT_EQ(call("export_activity", R"({"format":"csv"})"),
            std::unexpected(std::string("Failed to execute child process “xdg-open”")));
  // The clock moved on by one second, so this name can't be mistaken for the file of the first
  // round.
  EXPECT_TRUE(std::filesystem::exists(exports / "zembo-activity-20260310-100001.csv"));
}

// Like every other export failure, a rename that fails answers an activity
// storage error.
TEST_F(ActivityCommandsTest, AnExportThatCannotBeWrittenLeavesNoFileBehind) {
  start(tracking_settings());
  finished_session("44444444-4444-4444-8444-444444444444", "mail");
  // The final name is taken by a folder, so the rename fails after the write.
  const std::filesystem::path exports = std::filesystem::absolute(paths_.exports_dir);
  // The folder also has an entry inside, so it can't be replaced as an empty one might be.
  std::filesystem::create_directories(exports / "zembo-activity-20260310-100000.csv" / "taken");
  auto answer = call("export_activity", R"({"format":"csv"})");
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error(), StartsWith("Activity storage error: "));
  // Part of the system's own message for the failed rename, which shows that the cause is passed
  // on behind the prefix.
  EXPECT_THAT(answer.error(), HasSubstr("directory"));
  // The temporary name has ".tmp" before the extension. It must be removed on failure too, not
  // just renamed on success.
  EXPECT_FALSE(std::filesystem::exists(exports / "zembo-activity-20260310-100000.tmp.csv"));
  EXPECT_TRUE(app_.desktop_services.opened_folders.empty());
}

// Temporary files of exports that a crash cut short are cleared away at the
// next export; the user's own files stay, whatever their names.
TEST_F(ActivityCommandsTest, AnExportClearsTheTemporaryFilesACrashLeftBehind) {
  start(tracking_settings());
  const std::filesystem::path exports = std::filesystem::absolute(paths_.exports_dir);
  // Both names have the full shape of a temporary export: prefix, date, time, ".tmp" and a known
  // extension.
  const std::vector<std::string> stale = {"zembo-activity-20260301-080000.tmp.csv",
                                          "zembo-activity-20260302-090000.tmp.json"};
  // Each name misses part of that shape: the first has no ".tmp", the second and fourth lack the
  // prefix, and the third has neither time stamp nor extension. A looser match would delete a
  // user's file.
  const std::vector<std::string> kept = {"zembo-activity-20260301-080000.csv", "notes.tmp.txt", "zembo-activity.tmp",
                                         "report.tmp.csv"};
  // An output stream does not create folders, so the exports folder has to exist by this point.
  for (const auto& name : stale) std::ofstream(exports / name) << "cut short";
  for (const auto& name : kept) std::ofstream(exports / name) << "mine";

  ASSERT_TRUE(call("export_activity", R"({"format":"json"})"));
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(exports / name)) << name;
  // Comparing the content also catches a file that was kept but overwritten.
  for (const auto& name : kept) EXPECT_EQ(file(exports / name), "mine") << name;
}

}  // namespace
}  // namespace zembo::commands
