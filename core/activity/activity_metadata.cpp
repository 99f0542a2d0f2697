// The store's key/value entries: the tracking-paused flag.

#include "core/activity/activity_repository.h"

namespace zembo {

ActivityResult<bool> ActivityRepository::tracking_paused() const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto row = connection->query_first("SELECT value FROM activity_metadata WHERE key = ?", "tracking_paused");
  if (!row) return std::unexpected(std::move(row.error()));
  // Only the one byte '1' means paused; anything else stored there does not.
  return *row && (*row)->blob_at(0) == SqlBlob{'1'};
}

ActivityResult<void> ActivityRepository::set_tracking_paused(bool paused) const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  const SqlBlob value{static_cast<std::uint8_t>(paused ? '1' : '0')};
  return connection->execute(
      "INSERT INTO activity_metadata (key, value) VALUES (?, ?) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      "tracking_paused", value);
}

}  // namespace zembo
