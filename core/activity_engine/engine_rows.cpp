#include "core/activity_engine/engine_rows.h"

#include <algorithm>
#include <optional>

#include "core/activity/uuid_v4.h"

namespace zembo {

ActivityResult<ActivitySession> new_active_session(const std::string& local_date, std::int64_t started_at_ms) {
  auto uuid = random_uuid_v4();
  if (!uuid) return std::unexpected(ActivityError::data(std::move(uuid.error())));
  return ActivitySession{uuid_text(*uuid), local_date, started_at_ms, std::nullopt, 0.0, "active", "pending"};
}

ActivityResult<void> insert_session_row(const ActivityRepository& repository, const ActivitySession& session) {
  auto connection = repository.connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  return connection->execute(
      "INSERT INTO activity_sessions (id, local_date, started_at_ms, active_secs, status, review_status) "
      "VALUES (?, ?, ?, 0, 'active', 'pending')",
      session.id, session.local_date, session.started_at_epoch_ms);
}

ActivityResult<bool> insert_segment_row(const ActivityRepository& repository, const std::string& session_id,
                                        const OpenSegment& segment, std::int64_t ended_at_ms) {
  auto connection = repository.connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  std::optional<std::string> classification;
  if (segment.desired.category) classification = std::string(category_text(*segment.desired.category));
  // The source's presence is checked by the insert itself, so a prune on
  // another connection cannot slip in between.
  auto inserted = connection->execute(
      "INSERT INTO activity_segments (session_id, source_id, started_at_ms, ended_at_ms, duration_secs, "
      "credited_secs, bucket, classification) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8 "
      "WHERE ?2 IS NULL OR EXISTS (SELECT 1 FROM activity_sources WHERE id = ?2)",
      session_id, segment.desired.source_id, segment.started_at_ms, std::max(ended_at_ms, segment.started_at_ms),
      segment.duration_secs, segment.credited_secs, segment.desired.bucket, classification);
  if (!inserted) return std::unexpected(std::move(inserted.error()));
  return connection->changes() == 1;
}

}  // namespace zembo
