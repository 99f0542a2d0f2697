#include "core/activity/identity_key.h"

#include "core/activity/uuid_v4.h"
#include "core/protect/data_protection.h"

namespace zembo {

ActivityResult<protect::Bytes> load_or_create_identity_key(SqliteConnection& connection) {
  auto row = connection.query_first("SELECT value FROM activity_metadata WHERE key = ?", "identity_key");
  if (!row) return std::unexpected(std::move(row.error()));
  if (*row) {
    auto key = protect::unprotect_data((*row)->blob_at(0));
    if (!key) return std::unexpected(ActivityError::data(key.error()));
    return std::move(*key);
  }

  protect::Bytes key;
  for (int i = 0; i < 2; ++i) {
    auto uuid = random_uuid_v4();
    if (!uuid) return std::unexpected(ActivityError::data(uuid.error()));
    key.insert(key.end(), uuid->begin(), uuid->end());
  }
  auto sealed = protect::protect_data(key);
  if (!sealed) return std::unexpected(ActivityError::data(sealed.error()));
  if (auto stored =
          connection.execute("INSERT INTO activity_metadata (key, value) VALUES (?, ?)", "identity_key", *sealed);
      !stored) {
    return std::unexpected(std::move(stored.error()));
  }
  return key;
}

}  // namespace zembo
