/*
 * Checks the dashboard against small stores filled row by row. Each test adds sessions, sources
 * and segments through the shared fixture, builds the dashboard for a fixed noon and compares
 * ranges, sums or order. The fixed time keeps the date limits independent of the day the tests
 * run. The last test breaks the store on purpose to see the error come through.
 */
#include <gtest/gtest.h>

#include "core/activity/activity_store_for_tests.h"

namespace zembo {
namespace {

// Noon UTC on 2026-03-15 (the store's tests run with TZ=UTC).
constexpr std::int64_t kMarch15 = 1773576000000;

class ActivityDashboardTest : public testing::ActivityStoreTest {
 protected:
  // The failure message is evaluated only when the expectation fails, so error() isn't read from a
  // success. After a failure the test goes on with an empty dashboard instead of reading a missing
  // value.
  ActivityDashboard dashboard(std::uint32_t days) {
    auto built = store_.dashboard(days, kMarch15);
    EXPECT_TRUE(built) << built.error().display_text();
    return built.value_or(ActivityDashboard{});
  }

  // Reduces sessions to their ids, keeping their order, so one comparison checks both which
  // sessions came back and how they are sorted.
  static std::vector<std::string> ids(const std::vector<ActivitySession>& sessions) {
    std::vector<std::string> out;
    for (const auto& session : sessions) out.push_back(session.id);
    return out;
  }

  ActivityRepository store_ = open_store();
};

// The start times fall from 6000 to 1000 in the order of insertion, so the expected lists are also
// newest first. The future session appears in each range because the query has a lower limit only.
TEST_F(ActivityDashboardTest, DaysAreClampedAndTheRangeEndsTodayButTakesFutureDates) {
  add_session(store_, "future", "2026-04-01", "complete", 6000);
  add_session(store_, "today", "2026-03-15", "active", 5000);
  add_session(store_, "six-days-ago", "2026-03-09", "complete", 4000);
  add_session(store_, "seven-days-ago", "2026-03-08", "complete", 3000);
  // The two sides of the longest range: 90 days including today reach back 89 days, to 2025-12-16,
  // so the next session, a day earlier, must never appear.
  add_session(store_, "89-days-ago", "2025-12-16", "partial", 2000);
  add_session(store_, "90-days-ago", "2025-12-15", "partial", 1000);
  const std::vector<std::string> today{"future", "today"};
  const std::vector<std::string> week{"future", "today", "six-days-ago"};
  const std::vector<std::string> quarter{"future", "today", "six-days-ago", "seven-days-ago", "89-days-ago"};
  // Covers both clamps (0 to 1, 1000 to 90) and the step from 7 to 8 days, which lets in exactly
  // one more session.
  const struct {
    std::uint32_t days;
    std::uint32_t range_days;
    std::vector<std::string> sessions;
  } cases[] = {
      {0, 1, today},     {1, 1, today},
      {7, 7, week},      {8, 8, {"future", "today", "six-days-ago", "seven-days-ago"}},
      {90, 90, quarter}, {1000, 90, quarter},
  };
  for (const auto& c : cases) {
    const ActivityDashboard built = dashboard(c.days);
    EXPECT_EQ(built.range_days, c.range_days) << c.days;
    EXPECT_EQ(ids(built.sessions), c.sessions) << c.days;
  }
}

TEST_F(ActivityDashboardTest, EmptyRangeStillCountsPendingReviewsOfTheWholeDatabase) {
  // Far outside the seven days, yet finished and still awaiting review, so it shows up in the
  // pending count alone.
  add_session(store_, "old", "2025-01-01", "complete");
  // Starts from a default dashboard and sets two fields; the full comparison then proves that the
  // rest stays empty or zero.
  ActivityDashboard expected;
  expected.range_days = 7;
  expected.pending_reviews = 1;
  EXPECT_EQ(dashboard(7), expected);
}

TEST_F(ActivityDashboardTest, TotalsAndDaysSumTheReviewsAndAnActiveSessionIsNotCounted) {
  add_session(store_, "yesterday-complete", "2026-03-14", "complete", 100);
  add_session(store_, "yesterday-partial", "2026-03-14", "partial", 200);  // no segments at all
  add_session(store_, "today-active", "2026-03-15", "active", 300);
  // Sets the active time directly, apart from the segments. The dashboard has to take 390.5 + 360
  // + 360 = 1110.5 from the session rows, while the category totals come from the segments.
  sql(store_, "UPDATE activity_sessions SET active_secs = iif(id = 'today-active', 390.5, 360.0)");
  const std::int64_t editor = add_source(store_, "app:editor.exe");
  const std::int64_t chat = add_source(store_, "app:chat.exe");
  const std::int64_t stretch = add_source(store_, "app:stretch.exe");
  add_segment(store_, {.session_id = "yesterday-complete",
                       .source_id = editor,
                       .duration_secs = 300.0,
                       .classification = "productive"});
  add_segment(store_,
              {.session_id = "yesterday-complete", .started_at_ms = 1, .duration_secs = 60.0, .bucket = "away"});
  // With no classification, these 200 seconds become "unclassified", whereas the 100 seconds of
  // the next source are short enough to land in "shortActivity".
  add_segment(store_, {.session_id = "today-active", .source_id = editor, .duration_secs = 200.0});
  add_segment(store_, {.session_id = "today-active", .source_id = chat, .started_at_ms = 1, .duration_secs = 100.0});
  add_segment(store_, {.session_id = "today-active",
                       .source_id = stretch,
                       .started_at_ms = 2,
                       .duration_secs = 190.0,
                       .classification = "break"});
  // Break time arrives in two ways, 190 seconds from a source classified as a break and 30 from
  // the break bucket, and both add up to 220.
  add_segment(store_, {.session_id = "today-active", .started_at_ms = 3, .duration_secs = 30.0, .bucket = "break"});

  const ActivityDashboard built = dashboard(7);
  EXPECT_EQ(built.category_totals, (CategoryTotals{{"away", 60.0},
                                                   {"break", 220.0},
                                                   {"productive", 300.0},
                                                   {"shortActivity", 100.0},
                                                   {"unclassified", 200.0}}));
  EXPECT_EQ(built.break_secs, 220.0);
  EXPECT_EQ(built.active_secs, 390.5 + 360.0 + 360.0);
  // The complete and the partial session await review; the active one doesn't count.
  EXPECT_EQ(built.pending_reviews, 2u);
  // The partial session without segments still raises its day's counter, and the active session
  // gives its day totals but leaves both counters at 0.
  EXPECT_EQ(built.daily,
            (std::vector<DailyActivitySummary>{
                {"2026-03-14", {{"away", 60.0}, {"productive", 300.0}}, 1, 1},
                {"2026-03-15", {{"break", 220.0}, {"shortActivity", 100.0}, {"unclassified", 200.0}}, 0, 0},
            }));
}

// Whether a source qualifies is decided per session, before merging. "both" passes twice, 200 +
// 250 = 450; "once" is short in the newer session and keeps only the 300 of the older; "never" is
// short both times and drops out.
TEST_F(ActivityDashboardTest, ActivitiesMergePerSourceFromTheNewestSessionLongestFirst) {
  add_session(store_, "older", "2026-03-14", "complete", 1000);
  add_session(store_, "newer", "2026-03-15", "complete", 2000);
  const std::int64_t both = add_source(store_, "app:both.exe");
  const std::int64_t never = add_source(store_, "app:never.exe");
  const std::int64_t once = add_source(store_, "app:once.exe");
  // The lower id is expected second in the result, which shows that a tie is settled by the order
  // of meeting and not by id.
  const std::int64_t tie_older = add_source(store_, "app:tie-older.exe");  // the lower id of the tie
  const std::int64_t tie_newer = add_source(store_, "app:tie-newer.exe");
  const struct {
    const char* session;
    std::int64_t source;
    double secs;
    std::optional<std::string> classification;
  } rows[] = {
      {"newer", both, 200.0, "productive"}, {"newer", never, 100.0, {}},       {"newer", once, 150.0, {}},
      {"newer", tie_newer, 500.0, {}},      {"older", both, 250.0, "neutral"}, {"older", never, 100.0, {}},
      {"older", once, 300.0, {}},           {"older", tie_older, 500.0, {}},
  };
  // Gives each segment a start time of its own.
  std::int64_t start = 0;
  for (const auto& row : rows) {
    add_segment(store_, {.session_id = row.session,
                         .source_id = row.source,
                         .started_at_ms = ++start,
                         .duration_secs = row.secs,
                         .classification = row.classification});
  }

  const ActivityDashboard built = dashboard(7);
  std::vector<std::pair<std::int64_t, double>> merged;
  for (const ActivityAggregate& activity : built.activities) {
    merged.emplace_back(activity.source.id, activity.duration_secs);
    EXPECT_TRUE(activity.qualifying);
  }
  // Equal durations keep the order they were met in, newest session first.
  EXPECT_EQ(merged, (std::vector<std::pair<std::int64_t, double>>{
                        {tie_newer, 500.0}, {tie_older, 500.0}, {both, 450.0}, {once, 300.0}}));
  EXPECT_EQ(built.activities[2].category, ActivityCategory::productive) << "the newest session's category";
  // The short pieces add up across sessions: 100 + 150 from the newer and 100 from the older.
  EXPECT_EQ(built.category_totals.at("shortActivity"), 350.0) << "never twice and once's short session";
}

TEST_F(ActivityDashboardTest, AFailingReviewFailsTheDashboard) {
  add_session(store_, "s", "2026-03-15", "complete");
  // The session list can still be read, so the failure arises while the reviews are built.
  sql(store_, "DROP TABLE activity_segments");
  const auto failed = store_.dashboard(1, kMarch15);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ActivityError::Kind::database);
}

}  // namespace
}  // namespace zembo
