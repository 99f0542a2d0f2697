// Deleting the whole activity history, its side files and the copies kept
// before migrations.

#include <system_error>

#include "core/activity/activity_repository.h"
#include "core/text/unicode_text.h"

namespace zembo {
namespace {

namespace fs = std::filesystem;

// Each statement on its own: what ran before a failure stays done, and a
// second call finishes the job. The tracking pause is the user's choice, not
// history, so it stays. VACUUM gives the freed pages back to the disk.
constexpr const char* kDeleteHistoryScript =
    "DELETE FROM activity_segments;"
    "DELETE FROM activity_sessions;"
    "DELETE FROM activity_sources;"
    "DELETE FROM classification_rules;"
    "DELETE FROM activity_metadata WHERE key != 'tracking_paused';"
    "PRAGMA wal_checkpoint(TRUNCATE);"
    "VACUUM;";

ActivityError storage_error(const std::error_code& error) { return ActivityError::storage(error.message()); }

ActivityResult<void> remove_if_present(const fs::path& file) {
  std::error_code status_error;
  const fs::file_status status = fs::symlink_status(file, status_error);
  // A file whose metadata cannot be read is treated as absent.
  if (status_error || !fs::exists(status)) return {};
  std::error_code remove_error;
  fs::remove(file, remove_error);
  if (remove_error) return std::unexpected(storage_error(remove_error));
  return {};
}

// "<stem>.pre-v", the start of every copy made before a migration.
std::string pre_migration_copy_prefix(const fs::path& database) {
  std::string stem = database.stem().native();
  if (stem.empty() || !is_valid_utf8(stem)) stem = "activity";
  return stem + ".pre-v";
}

ActivityResult<void> remove_pre_migration_copies(const fs::path& database) {
  if (!database.has_parent_path()) return {};
  const std::string prefix = pre_migration_copy_prefix(database);
  std::error_code error;
  fs::directory_iterator entries(database.parent_path(), error);
  if (error) return std::unexpected(storage_error(error));
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    const fs::path& entry = entries->path();
    const std::string name = entry.filename().native();
    if (is_valid_utf8(name) && name.starts_with(prefix) && entry.extension() == ".db") {
      if (!fs::remove(entry, error) && error) return std::unexpected(storage_error(error));
    }
  }
  if (error) return std::unexpected(storage_error(error));
  return {};
}

}  // namespace

ActivityResult<void> ActivityRepository::delete_history() const {
  {
    auto connection = connect();
    if (!connection) return std::unexpected(std::move(connection.error()));
    if (auto deleted = connection->execute_script(kDeleteHistoryScript); !deleted) return deleted;
  }  // closed before its side files go
  for (const char* suffix : {"-wal", "-shm"}) {
    if (auto removed = remove_if_present(fs::path(path_.native() + suffix)); !removed) return removed;
  }
  return remove_pre_migration_copies(path_);
}

}  // namespace zembo
