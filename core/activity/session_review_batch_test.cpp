#include "core/activity/session_review_batch.h"

#include <gtest/gtest.h>

#include "core/activity/activity_store_for_tests.h"
#include "core/activity/sqlite_transaction.h"

namespace zembo {
namespace {

class SessionReviewBatchTest : public testing::ActivityStoreTest {
 protected:
  // Enough sessions for several readers, each with its own mix of sources,
  // times that are not whole, categories and sourceless time.
  std::vector<ActivitySession> add_sessions(int n) {
    std::vector<ActivitySession> sessions;
    auto connection = connect(store_);
    const auto written = run_in_transaction(connection, [&]() -> ActivityResult<void> {
      for (int source = 0; source < 7; ++source) {
        const std::string identity = "app:program" + std::to_string(source) + ".exe";
        if (auto added = connection.execute(
                "INSERT INTO activity_sources (kind, identity_key, display_name) VALUES ('application', ?, ?)",
                identity, identity);
            !added) {
          return added;
        }
      }
      for (int i = 0; i < n; ++i) {
        const ActivitySession session{"session-" + std::to_string(i), "2026-03-15", 1000 - i, 2000, 7200.0,
                                      "complete", "pending"};
        if (auto added = connection.execute(
                "INSERT INTO activity_sessions (id, local_date, started_at_ms, ended_at_ms, active_secs, status, "
                "review_status) VALUES (?, ?, ?, ?, ?, ?, ?)",
                session.id, session.local_date, session.started_at_epoch_ms, session.ended_at_epoch_ms,
                session.active_secs, session.status, session.review_status);
            !added) {
          return added;
        }
        for (int k = 0; k < 12; ++k) {
          const std::optional<std::int64_t> source =
              k % 5 == 4 ? std::nullopt : std::optional<std::int64_t>(2 + (i * k) % 7);
          const std::optional<std::string> category = (i + k) % 3 == 0 ? std::optional<std::string>("neutral")
                                                                       : std::nullopt;
          if (auto added = connection.execute(
                  "INSERT INTO activity_segments (session_id, source_id, started_at_ms, ended_at_ms, duration_secs, "
                  "credited_secs, bucket, classification) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  session.id, source, k, k + 1, 17.3 + 41.7 * ((i + 3 * k) % 11) + 0.1 * i, 0.0,
                  source ? "activity" : "away", category);
              !added) {
            return added;
          }
        }
        sessions.push_back(session);
      }
      return {};
    });
    EXPECT_TRUE(written) << written.error().display_text();
    return sessions;
  }

  ActivityRepository store_ = open_store();
};

TEST_F(SessionReviewBatchTest, ManyReadersGiveEachSessionTheReviewOneReaderGives) {
  const std::vector<ActivitySession> sessions = add_sessions(200);
  auto connection = connect(store_);
  const auto batch = review_sessions(store_, connection, sessions);
  ASSERT_TRUE(batch) << batch.error().display_text();
  ASSERT_EQ(batch->size(), sessions.size());

  auto alone = SessionReviewer::prepare(connection);
  ASSERT_TRUE(alone);
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const auto expected = alone->review(sessions[i], ReviewParts::sums_only);
    ASSERT_TRUE(expected);
    EXPECT_EQ((*batch)[i], *expected) << sessions[i].id;
  }
  EXPECT_FALSE((*batch)[7].activities.empty()) << "the fixture has qualifying time";
}

TEST_F(SessionReviewBatchTest, AFailingReadEndsTheBatch) {
  const std::vector<ActivitySession> sessions = add_sessions(100);
  sql(store_, "DROP TABLE activity_segments");
  auto connection = connect(store_);
  const auto batch = review_sessions(store_, connection, sessions);
  ASSERT_FALSE(batch);
  EXPECT_EQ(batch.error().kind, ActivityError::Kind::database);
}

}  // namespace
}  // namespace zembo
