#include "core/activity/session_review_batch.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/activity/activity_store_for_tests.h"
#include "core/activity/sqlite_transaction.h"

namespace zembo {
namespace {

// An SQLite automatic extension, run for every connection the process
// opens: connections of the test's own thread are watched, and every other
// connection (the dashboard's helper readers) fails to open once the test's
// thread has begun reading `last_session`. The helpers then find nothing left
// to read, so only their failure can tell the call that a reader failed.
class HelperConnectionsFail {
 public:
  explicit HelperConnectionsFail(std::string last_session) {
    const std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
    last_session_ = std::move(last_session);
    reached_ = false;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&on_open));
  }
  ~HelperConnectionsFail() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&on_open)); }
  HelperConnectionsFail(const HelperConnectionsFail&) = delete;
  HelperConnectionsFail& operator=(const HelperConnectionsFail&) = delete;

  // For the next call: the last session has not been reached yet.
  void rearm() {
    const std::lock_guard lock(mutex_);
    reached_ = false;
  }

 private:
  static int on_open(sqlite3* db, const char** error, const sqlite3_api_routines*) {
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() == owner_) {
      sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &on_statement, nullptr);
      return SQLITE_OK;
    }
    // Bounded, so that a reader that never gets there cannot hang the test.
    cv_.wait_for(lock, std::chrono::seconds(30), [] { return reached_; });
    *error = sqlite3_mprintf("helper connections refused");
    return SQLITE_ERROR;
  }

  static int on_statement(unsigned, void*, void* statement, void*) {
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    const std::lock_guard lock(mutex_);
    if (sql != nullptr && std::strstr(sql, ("'" + last_session_ + "'").c_str()) != nullptr) {
      reached_ = true;
      cv_.notify_all();
    }
    sqlite3_free(sql);
    return 0;
  }

  static inline std::mutex mutex_;
  static inline std::condition_variable cv_;
  static inline std::thread::id owner_;
  static inline std::string last_session_;
  static inline bool reached_ = false;
};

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
        const ActivitySession session{
            "session-" + std::to_string(i), "2026-03-15", 1000 - i, 2000, 7200.0, "complete", "pending"};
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
          const std::optional<std::string> category =
              (i + k) % 3 == 0 ? std::optional<std::string>("neutral") : std::nullopt;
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

// 160 sessions give the dashboard helper readers; each of them fails, after
// the first reader has read everything.
TEST_F(SessionReviewBatchTest, AFailingHelperReaderFailsTheDashboardAndTheExports) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one reader only on this machine";
  const std::vector<ActivitySession> sessions = add_sessions(160);
  const std::int64_t day = 1'773'576'000'000;  // 2026-03-15 12:00 UTC, the sessions' date
  ASSERT_EQ(store_.dashboard(90, day).value().sessions.size(), 160u);

  HelperConnectionsFail helpers_fail(sessions.back().id);
  const auto dashboard = store_.dashboard(90, day);
  ASSERT_FALSE(dashboard) << "success with " << dashboard->sessions.size() << " sessions";
  EXPECT_NE(dashboard.error().display_text().find("helper connections refused"), std::string::npos)
      << dashboard.error().display_text();

  for (const char* name : {"activity.csv", "activity.json"}) {
    helpers_fail.rearm();
    const auto file = folder_.path() / name;
    const auto exported =
        std::string(name).ends_with(".csv") ? store_.export_csv(file, day) : store_.export_json(file, day);
    ASSERT_FALSE(exported) << name;
    EXPECT_NE(exported.error().display_text().find("helper connections refused"), std::string::npos)
        << exported.error().display_text();
    EXPECT_FALSE(std::filesystem::exists(file)) << name;
  }
}

}  // namespace
}  // namespace zembo
