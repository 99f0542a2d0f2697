// Whole session rows: the active one, writing one back, pending reviews.

#include "core/activity/activity_repository.h"

namespace zembo {

// Reads and writes whole rows of activity_sessions, each repository call on a connection of its
// own whose error it passes on. Rows are turned into records by column position, so the order of
// `kSessionColumns` must match the fields: id, local date, start, optional end, active seconds,
// status, review status.
ActivitySession map_session(const SqliteStatement& row) {
  return ActivitySession{
      row.text_at(0),   row.text_at(1), row.int64_at(2), row.optional_int64_at(3),
      row.double_at(4), row.text_at(5), row.text_at(6),
  };
}

ActivityResult<std::optional<ActivitySession>> ActivityRepository::active_session() const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  // Should several rows be active, the latest start wins.
  auto row = connection->query_first(std::string("SELECT ") + kSessionColumns +
                                     " FROM activity_sessions WHERE status = 'active' "
                                     "ORDER BY started_at_ms DESC LIMIT 1");
  if (!row) return std::unexpected(std::move(row.error()));
  // The check above covers a failed query, this one an empty result.
  if (!*row) return std::optional<ActivitySession>{};
  return map_session(**row);
}

// An unknown id changes no row and still counts as success; the caller isn't told.
ActivityResult<void> ActivityRepository::update_session(const ActivitySession& session) const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  return connection->execute(
      "UPDATE activity_sessions SET ended_at_ms = ?, active_secs = ?, status = ?, review_status = ? WHERE id = ?",
      session.ended_at_epoch_ms, session.active_secs, session.status, session.review_status, session.id);
}

ActivityResult<std::uint64_t> ActivityRepository::pending_reviews() const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto row = connection->query_first(
      "SELECT count(*) FROM activity_sessions "
      "WHERE status IN ('complete', 'partial') AND review_status = 'pending'");
  if (!row) return std::unexpected(std::move(row.error()));
  const std::int64_t count = *row ? (*row)->int64_at(0) : 0;
  return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

}  // namespace zembo
