#pragma once

// A fresh store in a private folder with its own per-user key, and small
// helpers that write and read rows directly, for the store's tests.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "core/activity/activity_repository.h"
#include "core/protect/scratch_folder_for_tests.h"

namespace zembo::testing {

class ActivityStoreTest : public ::testing::Test {
 protected:
  ActivityStoreTest() : config_home_(folder_.path() / "config") {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }

  std::filesystem::path database_path() const { return folder_.path() / "Zembo" / "activity.db"; }

  ActivityRepository open_store() {
    auto repository = ActivityRepository::initialize(database_path());
    EXPECT_TRUE(repository) << repository.error().display_text();
    return std::move(*repository);
  }

  SqliteConnection connect(const ActivityRepository& repository) {
    auto connection = repository.connect();
    EXPECT_TRUE(connection) << connection.error().display_text();
    return std::move(*connection);
  }

  template <class... Values>
  void sql(const ActivityRepository& repository, const std::string& text, const Values&... values) {
    auto connection = connect(repository);
    const auto done = connection.execute(text, values...);
    ASSERT_TRUE(done) << text << ": " << done.error().display_text();
  }

  // The first column of the first row as text ("" when there is no row).
  template <class... Values>
  std::string scalar(const ActivityRepository& repository, const std::string& text, const Values&... values) {
    auto connection = connect(repository);
    auto statement = connection.prepare(text);
    EXPECT_TRUE(statement) << text;
    if (!statement || !statement->bind_all(values...)) return "<error>";
    auto row = statement->step();
    EXPECT_TRUE(row) << text;
    if (!row || !*row) return "";
    return statement->is_null(0) ? "NULL" : statement->text_at(0);
  }

  void add_session(const ActivityRepository& repository, const std::string& id, const std::string& local_date,
                   const std::string& status, std::int64_t started_at_ms = 0,
                   const std::string& review_status = "pending") {
    sql(repository,
        "INSERT INTO activity_sessions (id, local_date, started_at_ms, status, review_status) VALUES (?, ?, ?, ?, ?)",
        id, local_date, started_at_ms, status, review_status);
  }

  std::int64_t add_source(const ActivityRepository& repository, const std::string& identity,
                          const std::string& kind = "application") {
    sql(repository, "INSERT INTO activity_sources (kind, identity_key, display_name) VALUES (?, ?, ?)", kind, identity,
        identity);
    return std::stoll(scalar(repository, "SELECT id FROM activity_sources WHERE identity_key = ?", identity));
  }

  void add_segment(const ActivityRepository& repository, const std::string& session_id,
                   std::optional<std::int64_t> source_id) {
    add_segment(repository, Segment{.session_id = session_id, .source_id = source_id});
  }

  // One segment row as the engine would write it, ending `duration_secs` after its start.
  struct Segment {
    std::string session_id{};
    std::optional<std::int64_t> source_id{};
    std::int64_t started_at_ms = 0;
    double duration_secs = 1.0;
    std::string bucket = "activity";
    std::optional<std::string> classification{};
  };

  void add_segment(const ActivityRepository& repository, const Segment& segment) {
    const auto ended_at_ms = segment.started_at_ms + static_cast<std::int64_t>(segment.duration_secs * 1000.0);
    sql(repository,
        "INSERT INTO activity_segments (session_id, source_id, started_at_ms, ended_at_ms, duration_secs, "
        "credited_secs, bucket, classification) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        segment.session_id, segment.source_id, segment.started_at_ms, ended_at_ms, segment.duration_secs,
        segment.source_id ? segment.duration_secs : 0.0, segment.bucket, segment.classification);
  }

  std::int64_t count(const ActivityRepository& repository, const std::string& table) {
    return std::stoll(scalar(repository, "SELECT count(*) FROM " + table));
  }

  ScratchFolder folder_;
  ScopedConfigHome config_home_;
};

}  // namespace zembo::testing
