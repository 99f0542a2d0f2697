/*
 * Checks reading, updating and counting of session rows, the local-date cutoff of retention, and
 * what pruning deletes. The store tests each open their own store and add rows through the
 * fixture's helpers, so they can set up states such as two active sessions; results are read back
 * through the repository or by SQL. Fixed instants stand in for the current time, which keeps the
 * expected dates constant.
 */
#include <gtest/gtest.h>

#include "core/activity/activity_retention.h"
#include "core/activity/activity_store_for_tests.h"
#include "core/time/local_time.h"

namespace zembo {
namespace {

// Noon UTC on 2026-03-15 (the tests run with TZ=UTC unless they say otherwise).
constexpr std::int64_t kMarch15 = 1773576000000;
constexpr std::int64_t kDayMs = 86'400'000;

class ActivitySessionsTest : public testing::ActivityStoreTest {
 protected:
  // The ifnull turns the NULL that group_concat gives for no rows into an empty text.
  std::string session_ids() {
    return scalar(store_,
                  "SELECT ifnull(group_concat(id, ','), '') FROM (SELECT id FROM activity_sessions ORDER BY id)");
  }

  ActivityRepository store_ = open_store();
};

// The complete row starts last, at 900, yet is passed over for its status; of the two active ones,
// start 500 beats 100.
TEST_F(ActivitySessionsTest, ActiveSessionIsTheLatestStartedActiveRow) {
  const auto none = store_.active_session();
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);
  add_session(store_, "done", "2026-03-15", "complete", 900);
  add_session(store_, "older", "2026-03-14", "active", 100);
  add_session(store_, "newer", "2026-03-15", "active", 500);
  const auto active = store_.active_session();
  ASSERT_TRUE(active && *active);
  EXPECT_EQ(**active, (ActivitySession{"newer", "2026-03-15", 500, std::nullopt, 0.0, "active", "pending"}));
}

TEST_F(ActivitySessionsTest, UpdateWritesTheRowBackAndIgnoresAMissingOne) {
  add_session(store_, "s1", "2026-03-15", "active", 100);
  // The date `ignored` and the start 999 differ from the stored ones, so the check below would
  // catch them being written.
  const ActivitySession closed{"s1", "ignored", 999, 7300000, 7200.0, "complete", "reviewed"};
  ASSERT_TRUE(store_.update_session(closed));
  {
    // The inner block closes this reading connection before the next update writes through
    // another.
    auto connection = connect(store_);
    auto row = connection.prepare(std::string("SELECT ") + kSessionColumns + " FROM activity_sessions");
    ASSERT_TRUE(row && row->step().value_or(false));
    // Date and start are the row's own; end, seconds and statuses come from the record.
    EXPECT_EQ(map_session(*row), (ActivitySession{"s1", "2026-03-15", 100, 7300000, 7200.0, "complete", "reviewed"}));
  }

  EXPECT_TRUE(store_.update_session({"gone", "2026-03-15", 0, std::nullopt, 1.0, "active", "pending"}));
  EXPECT_EQ(count(store_, "activity_sessions"), 1);
}

TEST_F(ActivitySessionsTest, PendingReviewsCountFinishedUnreviewedSessions) {
  EXPECT_EQ(store_.pending_reviews(), 0u);
  add_session(store_, "a", "2026-03-15", "complete");
  add_session(store_, "b", "2026-03-15", "partial");
  add_session(store_, "c", "2026-03-15", "active");
  add_session(store_, "d", "2026-03-15", "complete", 0, "reviewed");
  // A status outside the two that the query lists isn't counted, so only a and b make up the two.
  add_session(store_, "e", "2026-03-15", "odd");
  EXPECT_EQ(store_.pending_reviews(), 2u);
}

TEST(RetentionCutoff, CountsCalendarDaysInLocalTime) {
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  // Counting from 15 March, 90 days back is 15 December: 74 days reach 31 December and 16 more the
  // cutoff.
  const struct {
    std::int64_t now_ms;
    std::uint32_t days;
    const char* cutoff;
  } cases[] = {
      {kMarch15, 7, "2026-03-08"},
      {kMarch15, 0, "2026-03-15"},
      {kMarch15, 90, "2025-12-15"},
      {kMarch15 + 15 * kDayMs, 1, "2026-03-29"},  // 30 March, the day after clocks went forward
      {kMarch15 - 74 * kDayMs + 12 * 3'600'000 - 1, 1, "2025-12-31"},  // 23:59:59.999 on 31 Dec UTC = 1 Jan Berlin
  };
  for (const auto& c : cases) EXPECT_EQ(retention_cutoff_date(c.now_ms, c.days), c.cutoff) << c.now_ms;
}

// Seven days before 15 March is 8 March. That date itself stays, 7 March goes, and the active
// session stays despite being from 2025.
TEST_F(ActivitySessionsTest, PruneKeepsTheCutoffDateAndLaterAndNeverAnActiveSession) {
  add_session(store_, "2026-03-07", "2026-03-07", "complete");
  add_session(store_, "2026-03-08", "2026-03-08", "partial");
  add_session(store_, "2026-03-15", "2026-03-15", "complete");
  add_session(store_, "old-active", "2025-01-01", "active");
  ASSERT_TRUE(store_.prune(7, kMarch15));
  EXPECT_EQ(session_ids(), "2026-03-08,2026-03-15,old-active");
}

TEST_F(ActivitySessionsTest, RetentionOf90DaysKeeps91LocalDates) {
  // Days 0 to 92 make 93 sessions; the cutoff is day 90 and is kept, so only days 91 and 92 go.
  for (int day = 0; day < 93; ++day) {
    const std::string date = local_date_text(kMarch15 - day * kDayMs);
    add_session(store_, date, date, "complete");
  }
  ASSERT_TRUE(store_.prune(90, kMarch15));
  EXPECT_EQ(count(store_, "activity_sessions"), 91);
  EXPECT_EQ(scalar(store_, "SELECT min(local_date) FROM activity_sessions"), "2025-12-15");
}

TEST_F(ActivitySessionsTest, PruneTakesSegmentsAndUnusedSourcesButNotRulesOrMetadata) {
  add_session(store_, "old", "2026-01-01", "complete");
  add_session(store_, "kept", "2026-03-15", "complete");
  const std::int64_t only_old = add_source(store_, "app:old.exe");
  const std::int64_t shared = add_source(store_, "app:shared.exe");
  // No segment uses this source, so it must go even though no session it belonged to was pruned.
  add_source(store_, "app:never-used.exe");
  add_segment(store_, "old", only_old);
  add_segment(store_, "old", shared);
  add_segment(store_, "kept", shared);
  // A segment without a source must survive the clean-up of sources.
  add_segment(store_, "kept", std::nullopt);
  sql(store_,
      "INSERT INTO classification_rules (source_kind, matcher, display_name, category, created_at_ms) "
      "VALUES ('application', 'app:old.exe', 'Old', 'neutral', 0)");
  ASSERT_TRUE(store_.set_tracking_paused(true));

  ASSERT_TRUE(store_.prune(30, kMarch15));
  EXPECT_EQ(session_ids(), "kept");
  EXPECT_EQ(count(store_, "activity_segments"), 2);
  EXPECT_EQ(scalar(store_, "SELECT group_concat(identity_key, ',') FROM activity_sources"), "app:shared.exe")
      << "the Chrome source of the first start and every unused source go too";
  EXPECT_EQ(count(store_, "classification_rules"), 1);
  EXPECT_EQ(store_.tracking_paused(), true);
}

}  // namespace
}  // namespace zembo
