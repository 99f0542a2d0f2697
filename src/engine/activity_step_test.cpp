/*
 * Feeds the activity step one pass at a time through an `EngineFixture`, whose probe and store the
 * tests script, and reads what came out: logged page events, journal lines, error lines and
 * notices. The `ActivityStep` cases start one second short of a completed session, so a single
 * pass completes it; the others build their own fixture or call the text helpers directly. Work
 * posted to the main thread waits for `drain`, which is how the tests tell a posted effect from an
 * immediate one.
 */
#include "src/engine/activity_step.h"

#include <gtest/gtest.h>

#include "core/activity/sqlite_connection.h"
#include "src/engine/testing/engine_fixture.h"

namespace zembo::engine {
namespace {

using Lines = std::vector<std::string>;
using testing::EngineFixture;

// 10:00 UTC on 2026-03-02: adding fourteen hours gives the midnight that the change-of-day case
// needs.
constexpr std::int64_t kNow = state::testing::kStartMs;

// A session already running today with `active_secs` counted.
std::function<void(const ActivityRepository&)> session_with(double active_secs, const std::string& date) {
  // Both values are captured by copy because the function runs after `session_with` has returned.
  // It returns void, as the ASSERT macros require.
  return [active_secs, date](const ActivityRepository& repository) {
    auto connection = repository.connect();
    ASSERT_TRUE(connection);
    // The start lies 8,000 seconds back, at 07:46:40 UTC, so 7,199 active seconds fit into the
    // session and it began on the same day.
    ASSERT_TRUE(connection->execute(
        "INSERT INTO activity_sessions (id, local_date, started_at_ms, active_secs, status) VALUES (?, ?, ?, ?, ?)",
        std::string("11111111-2222-4333-8444-555555555555"), date, kNow - 8'000'000, active_secs,
        std::string("active")));
  };
}

// One second with no idle time and no break: over a known program it counts as one active second.
ActivityPassInput pass_input(std::int64_t now) {
  return {.now_epoch_ms = now, .elapsed_secs = 1.0, .idle_secs = 0, .break_running = false};
}

// The seeded session holds 7,199 seconds and a pass adds one, which reaches the 7,200 that
// complete it.
class ActivityStep : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.probe->set_foreground_application(platform::ForegroundApplication{"code", "Code"});
    for (const char* label : {"dashboard"}) {
      shell::WindowOptions options;
      options.label = label;
      options.visible = false;
      // Built hidden, so that a visible dashboard can only be the work of the notice's activation.
      ASSERT_TRUE(fixture.app.window_host.build_window(options));
    }
    // Building the window is logged as well; clearing leaves the log to the calls of the test
    // itself.
    fixture.app.log->clear();
  }
  EngineFixture fixture{{.tracking_on = true, .seed_store = session_with(7199.0, "2026-03-02")}};
};

TEST_F(ActivityStep, ACompletedSessionIsAnnouncedJournaledAndOfferedForReviewInThisOrder) {
  std::vector<std::size_t> journal_lines_at_call;
  // Journal lines do not appear in the call log, so each logged call notes how many of them exist
  // at that moment; that places the journal write among the calls.
  fixture.app.log->observe(
      [&](const std::string&) { journal_lines_at_call.push_back(fixture.journal_lines().size()); });
  ASSERT_TRUE(run_activity_step(fixture.app, *fixture.state, *fixture.probe, pass_input(kNow)));
  const Lines calls = fixture.app.log->entries();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].starts_with("emit session_completed {\"id\":\"11111111-2222-4333-8444-555555555555\""))
      << calls[0];
  EXPECT_EQ(calls[1], "show_review_notice Zembo session ready");
  // The journal line falls between the page event and the notice.
  EXPECT_EQ(journal_lines_at_call, (std::vector<std::size_t>{0, 1}));
  const Lines journal = fixture.journal_lines();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find(R"("payload":{"activeSecs":7200.0,"sessionId":"11111111-2222-4333-8444-555555555555"})"),
            std::string::npos)
      << journal[0];
  EXPECT_NE(journal[0].find(R"("type":"activity_session_completed")"), std::string::npos);

  const shell::ReviewNotice& notice = fixture.app.desktop_services.notices.at(0);
  EXPECT_EQ(notice.app_id, std::string(fixture.app.context().config.identifier));
  EXPECT_EQ(notice.body, "Two active hours are ready to review.");
  EXPECT_EQ(notice.action_id, "review-session");
  EXPECT_EQ(notice.action_label, "Review session");
}

TEST_F(ActivityStep, AClickOnTheNoticeOrItsButtonOpensTheDashboard) {
  ASSERT_TRUE(run_activity_step(fixture.app, *fixture.state, *fixture.probe, pass_input(kNow)));
  // The callback handed over with the notice, called here in place of a real click.
  const shell::NoticeActivation activate = fixture.app.desktop_services.activations.at(0);
  struct Case {
    std::string argument;
    bool opens;
  };
  for (const Case& c : {Case{"", true}, Case{"review-session", true}, Case{"x", false}}) {
    // Hidden again before each argument, or the dashboard opened by the first case would still be
    // visible in the third, which expects it closed.
    ASSERT_TRUE(fixture.app.window_host.hide("dashboard"));
    activate(c.argument);
    EXPECT_EQ(fixture.app.window_host.window("dashboard")->visible, c.opens) << '"' << c.argument << '"';
  }
}

TEST_F(ActivityStep, OffTheMainThreadTheDashboardIsPostedNotAwaited) {
  // A default-constructed id belongs to no running thread, so the test's own thread no longer
  // counts as the main one.
  fixture.app.main_thread_id = std::thread::id();
  handle_review_notice_activation(fixture.app, "");
  EXPECT_FALSE(fixture.app.window_host.window("dashboard")->visible);
  fixture.drain();
  EXPECT_TRUE(fixture.app.window_host.window("dashboard")->visible);
}

TEST(ActivityStepWithoutCompletion, APartialCloseAtTheChangeOfDayAnnouncesNothing) {
  // Only 100 seconds are counted, far below 7,200, so the day's end closes the session without
  // completing it.
  EngineFixture fixture({.tracking_on = true, .seed_store = session_with(100.0, "2026-03-02")});
  fixture.probe->set_foreground_application(platform::ForegroundApplication{"code", "Code"});
  const std::int64_t next_day = kNow + 14 * 3'600'000;  // 2026-03-03 00:00 UTC
  ASSERT_TRUE(run_activity_step(fixture.app, *fixture.state, *fixture.probe, pass_input(next_day)));
  EXPECT_TRUE(fixture.app.log->entries().empty());
  EXPECT_TRUE(fixture.journal_lines().empty());
}

// Without a program in the foreground the tick still runs: its second is
// time away in the current session.
TEST(ActivityStepWithoutCompletion, NoForegroundProgramStillTicks) {
  EngineFixture fixture({.tracking_on = true, .seed_store = session_with(100.0, "2026-03-02")});
  ASSERT_TRUE(run_activity_step(fixture.app, *fixture.state, *fixture.probe, pass_input(kNow)));
  EXPECT_TRUE(fixture.app.log->entries().empty());
  // Taken after the step has returned, since the step needs the same lock for its tick.
  auto engine = fixture.state->activity_lock.lock();
  // Writes the counted second out to the store, where the query below looks for it.
  ASSERT_TRUE((*engine)->flush(kNow));
  auto connection = (*engine)->repository().connect();
  ASSERT_TRUE(connection);
  auto statement = connection->prepare("SELECT bucket || ' ' || duration_secs FROM activity_segments");
  ASSERT_TRUE(statement);
  // A failed step and an empty result both become false here, so either one fails the test.
  ASSERT_TRUE(statement->step().value_or(false)) << "no segment was written";
  EXPECT_EQ(statement->text_at(0), "away 1.0");
}

TEST(ActivityStepWithoutCompletion, APoisonedLockLogsEveryPass) {
  EngineFixture fixture({.tracking_on = true});
  // Poisoned before the first pass: both passes must answer false and log the same full line, so a
  // repeated failure is not merged into one.
  fixture.state->activity_lock.mark_poisoned();
  EXPECT_FALSE(run_activity_step(fixture.app, *fixture.state, *fixture.probe, pass_input(kNow)));
  EXPECT_FALSE(run_activity_step(fixture.app, *fixture.state, *fixture.probe, pass_input(kNow + 1000)));
  const std::string line =
      "[ERROR] Activity tracking tick failed: Activity data error: poisoned lock: another task failed inside";
  EXPECT_EQ(fixture.log_messages(), (Lines{line, line}));
}

TEST(ActivitySourceFrom, AnApplicationWithoutDomainOrTitle) {
  const ActivitySourceInput source = activity_source_from({"firefox-esr", "Firefox ESR"});
  EXPECT_EQ(source, (ActivitySourceInput{"firefox-esr", "Firefox ESR", std::nullopt, std::nullopt,
                                         ActivitySourceKind::application}));
}

TEST(TrayTooltipText, CountsPendingReviewsWithoutSeparators) {
  EXPECT_EQ(tray_tooltip_text(0), "Zembo - Protecting your focus");
  EXPECT_EQ(tray_tooltip_text(1), "Zembo - 1 session review(s) pending");
  // Five digits, to show that no thousands separator is put in.
  EXPECT_EQ(tray_tooltip_text(12345), "Zembo - 12345 session review(s) pending");
}

TEST(EmitActivityState, SendsStatusThenSessionThenSetsTheTooltip) {
  // No session is seeded, hence the null below. The test runs on the main thread, so the tooltip
  // is set at once, as the third call.
  EngineFixture fixture({.tracking_on = true});
  emit_activity_state(fixture.app, *fixture.state);
  const Lines calls = fixture.app.log->entries();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(calls[0].starts_with("emit tracking_status_changed {\"consented\":true,\"enabled\":true"));
  EXPECT_EQ(calls[1], "emit current_session_changed null");
  EXPECT_EQ(calls[2], "set_tray_tooltip zembo-tray Zembo - Protecting your focus");
}

TEST(EmitActivityState, FromTheEngineThreadTheTooltipIsPostedNotAwaited) {
  EngineFixture fixture({.tracking_on = true});
  fixture.app.main_thread_id = std::thread::id();
  emit_activity_state(fixture.app, *fixture.state);
  // Still unset after the call has returned: the update is waiting in the main thread's queue.
  EXPECT_EQ(fixture.app.desktop_services.tooltips.count("zembo-tray"), 0u);
  fixture.drain();
  EXPECT_EQ(fixture.app.desktop_services.tooltips.at("zembo-tray"), "Zembo - Protecting your focus");
}

TEST(EmitActivityState, APoisonedLockSendsNothing) {
  EngineFixture fixture({.tracking_on = true});
  fixture.state->activity_lock.mark_poisoned();
  emit_activity_state(fixture.app, *fixture.state);
  EXPECT_TRUE(fixture.app.log->entries().empty());
}

}  // namespace
}  // namespace zembo::engine
