#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "core/activity/activity_error.h"
#include "core/activity/activity_records.h"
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
