/*
 * Runs the settings commands through the page-command entry against real storage, scheduler and
 * activity engine on a fixed clock, then checks their traces: the answer, the saved files, the
 * journal, the page events, the clipboard and the activity store. start() has to come before the
 * first command, because it builds and registers the state the commands work on. Failures come
 * from the recording desktop services, which are told to fail a named call, or from a folder
 * placed where a temporary file would go. Table tests build a fresh harness for each case.
 */
#include "src/commands/settings_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/commands/testing/command_fixture.h"

namespace zembo::commands {
namespace {

using testing::CommandFixture;
using ::testing::HasSubstr;

class SettingsCommandsTest : public CommandFixture {
 protected:
  // Wraps the settings in the argument object a page sends, {"settings":{...}}, so parsing and
  // validation run as well as the save.
  shell::CommandAnswer save(const Settings& settings) {
    return call("save_settings", R"({"settings":)" + json::to_compact_text(settings) + "}");
  }
  // Copies the scheduler's settings while the temporary guard still holds the lock; the guard goes
  // at the end of the expression. A poisoned lock makes value() throw, which fails the test.
  Settings settings_in_force() { return state_->scheduler_lock.lock().value()->settings(); }
};

TEST_F(SettingsCommandsTest, TrackingWithoutConsentIsRefusedAndChangesNothing) {
  start();
  Settings wanted = Settings::defaults();
  // Only enabled is set. The defaults have consented false, and that pair is what validation has
  // to refuse.
  wanted.activity.enabled = true;
  const std::string settings_file = file(paths_.settings_file);
  EXPECT_EQ(save(wanted), std::unexpected(std::string("Activity tracking requires local-data consent")));
  EXPECT_EQ(file(paths_.settings_file), settings_file);
  EXPECT_EQ(settings_in_force(), Settings::defaults());
  // start() writes its files directly and leaves journal and page bus empty, so a single entry in
  // either would come from the refused command.
  EXPECT_TRUE(journal_kinds().empty());
  EXPECT_TRUE(app_.page_bus.events().empty());
}

TEST_F(SettingsCommandsTest, SavedSettingsAreAnsweredAsSentWrittenJournalledAndSent) {
  Settings before = Settings::defaults();
  before.activity.excluded_apps = {"bank.exe"};
  start(before);
  Settings wanted = before;
  wanted.experience.theme = "dark";
  wanted.activity.consented = true;
  wanted.activity.excluded_apps = {"bank.exe", "diary.exe"};
  const std::string argument = json::to_compact_text(wanted);
  // Moves the clock 5 s on, so that the runtime state saved by the command can differ from the one
  // start() wrote; the comparison of state.json below relies on that difference.
  clock_->advance(5000);
  const std::string state_file = file(paths_.state_file);

  // Compared as text, so the answer must match the sent JSON in key order and number format too,
  // not just in meaning.
  EXPECT_EQ(call("save_settings", R"({"settings":)" + argument + "}"), argument);
  EXPECT_EQ(call("get_settings"), argument);
  EXPECT_EQ(file(paths_.settings_file), json::to_pretty_text(wanted) + "\n");
  EXPECT_NE(file(paths_.state_file), state_file);
  EXPECT_EQ(journal_kinds(), std::vector<std::string>{"settings_changed"});
  // The journal holds exactly one line here, as the check above has shown, so front() is the
  // settings_changed entry.
  const std::string line = journal_lines().front();
  // Two programs are excluded after the save and one before it, so the new part must say count 2
  // and the old part count 1.
  EXPECT_THAT(line,
              HasSubstr(
                  R"("payload":{"new":{"activity":{"consented":true,"enabled":false,"excludedApps":{"count":2})"));
  EXPECT_THAT(line, HasSubstr(R"("old":{"activity":{"consented":false,"enabled":false,"excludedApps":{"count":1})"));
  EXPECT_THAT(line, ::testing::Not(HasSubstr("diary.exe")));
  EXPECT_EQ(event_names(), std::vector<std::string>{"state_changed"});
}

TEST_F(SettingsCommandsTest, SettingsLogValueCountsTheExcludedPrograms) {
  Settings settings = Settings::defaults();
  // An empty list is still logged as an object with count 0, so the field has the same shape
  // whether or not programs are excluded.
  EXPECT_EQ(settings_log_value(settings)["activity"]["excludedApps"], json::JsonValue({{"count", 0}}));
  settings.activity.excluded_apps = {"a", "b"};
  const json::JsonValue value = settings_log_value(settings);
  EXPECT_EQ(value["activity"]["excludedApps"], json::JsonValue({{"count", 2}}));
  // Only the excluded programs are replaced; the other parts must match the ordinary JSON of the
  // settings.
  EXPECT_EQ(value["experience"], json::to_json_value(settings)["experience"]);
}

// The entry is compared with what the desktop reports, so a change that
// failed before is made at the next save; the previous setting stands in
// when the desktop cannot say. A failure is one WARN line, not a failure of
// the command.
TEST_F(SettingsCommandsTest, StartAtSignInFollowsTheSettingAgainstTheDesktopsEntry) {
  struct Case {
    std::string name;
    bool setting_before;
    std::optional<bool> desktop_reports;  // none: the query fails
    bool setting_after;
    // The text set_autostart fails with; none lets it succeed.
    std::optional<std::string> set_fails;
    // The autostart calls expected during the save, in order. The query comes first in every case,
    // and a set call follows only when the entry has to change.
    std::vector<std::string> calls;
    bool warned;
  };
  // In "failed disable retried" the setting stays off, yet the desktop still reports an entry, so
  // it is switched off again. In "query fails, setting stays" the old setting, on, stands in for
  // the desktop's answer and equals the new one, so nothing is set.
  const Case cases[] = {
      {"unchanged", false, false, false, {}, {"autostart_enabled"}, false},
      {"switched on", false, false, true, {}, {"autostart_enabled", "set_autostart on"}, false},
      {"switched off", true, true, false, {}, {"autostart_enabled", "set_autostart off"}, false},
      {"failing", false, false, true, "no autostart folder", {"autostart_enabled", "set_autostart on"}, true},
      {"failed disable retried", false, true, false, {}, {"autostart_enabled", "set_autostart off"}, false},
      {"query fails, setting changes", false, std::nullopt, true, {}, {"autostart_enabled", "set_autostart on"}, false},
      {"query fails, setting stays", true, std::nullopt, true, {}, {"autostart_enabled"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh program per case: the recording services keep their log.
    testing::CommandHarness fresh;
    Settings before = Settings::defaults();
    before.experience.start_with_windows = c.setting_before;
    fresh.start(before);
    // The false used when there is no report is only a filler: the next line makes that query
    // fail, so the command has to fall back on the previous setting.
    fresh.app_.desktop_services.autostart = c.desktop_reports.value_or(false);
    if (!c.desktop_reports) fresh.app_.desktop_services.fail_next("autostart_enabled", "no session bus");
    if (c.set_fails) fresh.app_.desktop_services.fail_next("set_autostart", *c.set_fails);
    // Drops what start-up recorded, so the calls compared below belong to the save alone.
    fresh.app_.log->clear();
    Settings after = before;
    after.experience.start_with_windows = c.setting_after;
    const std::string argument = json::to_compact_text(after);
    EXPECT_EQ(fresh.call("save_settings", R"({"settings":)" + argument + "}"), argument);
    std::vector<std::string> calls;
    for (const auto& entry : fresh.app_.log->entries()) {
      // Matched by prefix because a set_autostart entry also carries its "on" or "off"; entries of
      // other services are left out.
      if (entry.starts_with("autostart_enabled") || entry.starts_with("set_autostart")) calls.push_back(entry);
    }
    EXPECT_EQ(calls, c.calls);
    const std::string warning = "[WARN] Unable to update Windows autostart registration: ";
    // Without a set failure only the bare prefix is searched, so any warning of this kind fails
    // the case, including one for a failed query. With a failure its text must follow the prefix.
    EXPECT_EQ(fresh.log_text().find(warning + c.set_fails.value_or("")) != std::string::npos, c.warned)
        << fresh.log_text();
  }
}

// A program first seen since the engine's last write has a source row but no
// stored segment yet; pruning before the flush deleted that source and the
// next write failed on its foreign key, losing the segment's seconds.
TEST_F(SettingsCommandsTest, SavingSettingsKeepsTheOpenSegmentOfANewProgram) {
  start(tracking_settings());
  for (int i = 0; i < 20; ++i) observe("editor");
  for (int i = 0; i < 6; ++i) observe("terminal");
  // Checks the precondition: with the segment already stored, the save below would have nothing to
  // lose and the test would pass without proving anything.
  ASSERT_EQ(scalar("SELECT count(*) FROM activity_segments s JOIN activity_sources o ON o.id = s.source_id "
                   "WHERE o.display_name = 'terminal'"),
            "0")
      << "the new program's segment is still open";

  Settings themed = tracking_settings();
  themed.experience.theme = "dark";
  ASSERT_TRUE(save(themed));
  {
    // The block ends the guard before scalar() runs, as scalar() takes the same activity lock.
    auto engine = state_->activity_lock.lock();
    auto flushed = (*engine)->flush(clock_->now_epoch_ms());
    ASSERT_TRUE(flushed) << flushed.error().display_text();
  }
  // Six observations of one second each must all be credited: none lost in the save, none counted
  // twice by the later flush.
  EXPECT_EQ(scalar("SELECT sum(s.credited_secs) FROM activity_segments s JOIN activity_sources o ON o.id = "
                   "s.source_id WHERE o.display_name = 'terminal'"),
            "6.0");
}

// settings.json cannot be written: the command fails and the program stays
// on the settings that are on disk, in the scheduler and in the engine.
TEST_F(SettingsCommandsTest, AFailedSettingsSaveChangesNothingInMemory) {
  start(tracking_settings());
  // A folder under the temporary file's name cannot be opened for writing, and the entry inside
  // keeps it from being removed as an empty one. It is made after start(), which has to save the
  // settings itself.
  std::filesystem::create_directories(paths_.data_dir / "settings.tmp.json" / "blocked");
  const std::string settings_file = file(paths_.settings_file);

  Settings themed = tracking_settings();
  themed.experience.theme = "dark";
  auto answer = save(themed);
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error(), ::testing::StartsWith("I/O error: "));
  EXPECT_EQ(settings_in_force(), tracking_settings());

  // Switching tracking goes through the same settings save, so it must stop at the same point,
  // before the scheduler or the engine is touched.
  answer = call("set_tracking_enabled", R"({"enabled":false})");
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error(), ::testing::StartsWith("I/O error: "));
  EXPECT_EQ(settings_in_force(), tracking_settings());
  // Asks the engine rather than the scheduler, since each keeps its own view of the activity
  // settings.
  EXPECT_THAT(call("get_tracking_status").value(), HasSubstr(R"("enabled":true)"));
  EXPECT_EQ(file(paths_.settings_file), settings_file);
  EXPECT_TRUE(journal_kinds().empty());
  EXPECT_TRUE(app_.page_bus.events().empty());
}

// settings.json is saved but state.json cannot be: the activity engine must
// follow the saved settings all the same, or switching tracking off would
// leave it recording while settings.json and the pages say off.
TEST_F(SettingsCommandsTest, TrackingSwitchedOffStopsRecordingWhenTheStateCannotBeSaved) {
  Settings off = tracking_settings();
  off.activity.enabled = false;
  struct Case {
    std::string command;
    std::string args;
    bool flushes;  // "save_settings" writes the open segment before it prunes
  };
  // set_tracking_enabled hands the settings to the engine without a flush, so the three observed
  // seconds stay out of the store and the count is 0; save_settings flushes them into 1 row.
  const Case cases[] = {
      {"set_tracking_enabled", R"({"enabled":false})", false},
      {"save_settings", R"({"settings":)" + json::to_compact_text(off) + "}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    testing::CommandHarness fresh;
    fresh.start(tracking_settings());
    for (int i = 0; i < 3; ++i) fresh.observe("editor");
    std::filesystem::create_directories(fresh.paths_.data_dir / "state.tmp.json" / "blocked");

    auto answer = fresh.call(c.command, c.args);
    ASSERT_FALSE(answer);
    EXPECT_THAT(answer.error(), ::testing::StartsWith("I/O error: "));
    // The command has failed, yet both the file and the settings in force must already say off:
    // only the later save of the runtime state went wrong.
    EXPECT_FALSE(json::from_json_text<Settings>(fresh.file(fresh.paths_.settings_file)).value().activity.enabled);
    EXPECT_FALSE(json::from_json_text<Settings>(fresh.call("get_settings").value()).value().activity.enabled);
    EXPECT_EQ(fresh.scalar("SELECT count(*) FROM activity_segments"), c.flushes ? "1" : "0");

    auto status = [&] {
      return json::from_json_text<TrackingStatus>(fresh.call("get_tracking_status").value()).value();
    };
    EXPECT_EQ(status().status, "Tracking off");
    // The session's seconds are noted after the switch; three more observations must leave them as
    // they are.
    const double counted = status().current_session_active_secs;
    for (int i = 0; i < 3; ++i) fresh.observe("editor");
    EXPECT_EQ(status().current_session_active_secs, counted) << "the engine went on recording";
  }
}

TEST_F(SettingsCommandsTest, DiagnosticsLeaveOutTheExcludedPrograms) {
  Settings settings = Settings::defaults();
  settings.activity.excluded_apps = {"secret-client"};
  start(settings);
  EXPECT_EQ(call("copy_diagnostics"), std::string("null"));
  ASSERT_TRUE(app_.desktop_services.clipboard);
  // Diagnostics show an empty list, not the count the journal keeps. The space after the colon
  // comes from the indented form of the JSON.
  EXPECT_THAT(*app_.desktop_services.clipboard, HasSubstr(R"("excludedApps": [])"));
  EXPECT_THAT(*app_.desktop_services.clipboard, ::testing::Not(HasSubstr("secret-client")));
  // The list is emptied for the clipboard text only; the settings in force must keep the program.
  EXPECT_EQ(settings_in_force().activity.excluded_apps, std::vector<std::string>{"secret-client"});
}

}  // namespace
}  // namespace zembo::commands
