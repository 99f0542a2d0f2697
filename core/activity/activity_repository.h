#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/activity/activity_error.h"
#include "core/activity/activity_records.h"
#include "core/activity/activity_summaries.h"
#include "core/activity/activity_tick.h"
#include "core/activity/resolved_source.h"
#include "core/activity/sqlite_connection.h"
#include "core/time/wall_clock.h"

namespace zembo {

template <class T>
using ActivityResult = std::expected<T, ActivityError>;

// The schema version this program writes (the database's user_version).
inline constexpr std::int64_t kActivitySchemaVersion = 2;

// The SQLite activity store. It holds only the database path and keeps no
// connection open: every operation opens its own through `connect` and closes
// it before returning, so the engine loop and page commands never share one.
// Copying it copies the path.
class ActivityRepository {
 public:
  // Creates the parent folder, copies a database older than the current
  // schema to "<stem>.pre-v<N>-<local time>.db" beside it and migrates it.
  static ActivityResult<ActivityRepository> initialize(const std::filesystem::path& database,
                                                       std::int64_t now_ms = now_epoch_ms());

  const std::filesystem::path& path() const { return path_; }

  // A connection with the store's settings: 3-second busy timeout, foreign
  // keys on, synchronous NORMAL.
  ActivityResult<SqliteConnection> connect() const;

  // Creates what is missing of the schema and brings the data to the current
  // version, all in one transaction: on failure the version stays as it was.
  ActivityResult<void> migrate() const;

  ActivityResult<bool> tracking_paused() const;
  ActivityResult<void> set_tracking_paused(bool paused) const;

  // The source row for an observed input (created or refreshed) and the
  // category of the rule that matches it.
  ActivityResult<ResolvedSource> resolve_source(const ActivitySourceInput& input) const;

  // The most recently started session whose status is still "active".
  ActivityResult<std::optional<ActivitySession>> active_session() const;
  // Writes end, active seconds and both statuses back; a missing row is no error.
  ActivityResult<void> update_session(const ActivitySession& session) const;
  // Finished sessions ("complete" or "partial") still waiting for review.
  ActivityResult<std::uint64_t> pending_reviews() const;

  // Deletes sessions dated before today minus `retention_days` (never an
  // active one) with their segments, then every source no segment uses.
  ActivityResult<void> prune(std::uint32_t retention_days, std::int64_t now_ms = now_epoch_ms()) const;

  // --- reviews (activity_review.cpp) ---
  // Refuses an unknown id with "Activity session not found".
  ActivityResult<SessionReview> session_review(const std::string& session_id) const;
  // The review of the active session, none when there is no such session.
  ActivityResult<std::optional<SessionReview>> current_session_review() const;
  // Applies every classification (and the rules they ask for) and marks the
  // session reviewed, all in one transaction: a refusal leaves nothing behind.
  // Refuses, in this order, an unknown session, the active session, a
  // source with no segment in the session, and qualifying time left without
  // a category.
  ActivityResult<void> complete_session_review(const std::string& session_id,
                                               const std::vector<SessionClassification>& classifications,
                                               std::int64_t now_ms) const;
  // Classifies one source's segments in a session, of any status, and sets
  // the review status by whether qualifying unclassified time remains.
  ActivityResult<void> classify_activity(const std::string& session_id, std::int64_t source_id,
                                         ActivityCategory category, bool use_next_time, bool domain_wide,
                                         std::int64_t now_ms) const;

  // --- classification rules (activity_rules.cpp) ---
  // Newest first by creation time.
  ActivityResult<std::vector<ClassificationRule>> rules() const;
  ActivityResult<void> save_rule(std::int64_t source_id, ActivityCategory category, bool domain_wide,
                                 std::int64_t now_ms) const;
  // An unknown id is no error.
  ActivityResult<void> delete_rule(std::int64_t rule_id) const;

  // --- dashboard (activity_dashboard.cpp) ---
  // The sessions of today and the `days` - 1 local days before it (0 counts
  // as 1, more than 90 as 90), with their reviews summed.
  ActivityResult<ActivityDashboard> dashboard(std::uint32_t days, std::int64_t now_ms = now_epoch_ms()) const;

  // --- exports and deletion (activity_export.cpp, activity_history.cpp) ---
  // Both write the 90-day dashboard's data to `file` in one go, or nothing
  // when building it fails.
  ActivityResult<void> export_csv(const std::filesystem::path& file, std::int64_t now_ms = now_epoch_ms()) const;
  ActivityResult<void> export_json(const std::filesystem::path& file, std::int64_t now_ms = now_epoch_ms()) const;
  // Empties every table but the tracking pause, then removes the side files
  // and the copies made before migrations. Statements run one by one: after
  // a failure what ran stays done, and a second call finishes the job.
  ActivityResult<void> delete_history() const;

 private:
  explicit ActivityRepository(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
};

// The seven session columns, in the order `map_session` reads them.
inline constexpr const char* kSessionColumns =
    "id, local_date, started_at_ms, ended_at_ms, active_secs, status, review_status";

// Reads a row that selected `kSessionColumns` first. Checks no values.
ActivitySession map_session(const SqliteStatement& row);

}  // namespace zembo
