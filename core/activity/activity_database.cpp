// Opening the store: connections, first start, pre-migration copy, migration.

#include <system_error>

#include "core/activity/activity_repository.h"
#include "core/activity/activity_schema.h"
#include "core/activity/sqlite_transaction.h"
#include "core/files/private_files.h"
#include "core/time/local_time.h"

namespace zembo {
namespace {

namespace fs = std::filesystem;

// Read-write, create, URI file names, no internal mutex (0x8046).
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// How long a connection waits for a lock held by another one before SQLite reports that the
// database is busy.
constexpr int kBusyTimeoutMs = 3000;

// Three outcomes are kept apart: the query failed, it gave no row, or it gave the number, which is
// signed.
ActivityResult<std::int64_t> read_user_version(SqliteConnection& connection) {
  auto row = connection.query_first("PRAGMA user_version");
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(ActivityError::database("PRAGMA user_version returned no row"));
  return (*row)->int64_at(0);
}

// Opens the file only to read its version, so that a file which is not a
// database is refused before anything copies or changes it.
ActivityResult<std::uint32_t> existing_schema_version(const fs::path& database) {
  auto connection = SqliteConnection::open(database, kOpenFlags);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto version = read_user_version(*connection);
  if (!version) return std::unexpected(std::move(version.error()));
  // A negative version cast to unsigned would turn huge, -1 into 4294967295, and so pass for a
  // newer schema and skip the migration.
  if (*version < 0) {
    return std::unexpected(
        ActivityError::database("the database version " + std::to_string(*version) + " is not an unsigned number"));
  }
  return static_cast<std::uint32_t>(*version);
}

// The new extension replaces ".db" and brings its own: activity.db at version 1 becomes
// activity.pre-v1-20260315-093005.db in the same folder.
fs::path pre_migration_copy_path(const fs::path& database, std::uint32_t version, std::int64_t now_ms) {
  fs::path copy = database;
  copy.replace_extension("pre-v" + std::to_string(version) + "-" + local_file_stamp(now_ms) + ".db");
  return copy;
}

}  // namespace

// The order matters: make the folder, check an existing file, copy it if its schema is older, and
// only then migrate. A failure in an earlier step returns before the schema is touched.
ActivityResult<ActivityRepository> ActivityRepository::initialize(const fs::path& database, std::int64_t now_ms) {
  if (database.has_parent_path()) {
    if (auto error = create_private_folders(database.parent_path())) {
      return std::unexpected(ActivityError::storage(error.message()));
    }
  }

  std::error_code exists_error;
  // Must be asked before anything opens the path, since kOpenFlags lets SQLite create the file and
  // a first start would then look like an existing store.
  const bool existed = fs::exists(database, exists_error);
  if (exists_error) return std::unexpected(ActivityError::storage(exists_error.message()));
  if (existed) {
    auto version = existing_schema_version(database);
    if (!version) return std::unexpected(std::move(version.error()));
    // A file at the current version or a later one is not copied. An empty file has version 0 and
    // is.
    if (*version < kActivitySchemaVersion) {
      std::error_code copy_error;
      const fs::path copy = pre_migration_copy_path(database, *version, now_ms);
      // The stamp counts whole seconds, so a second attempt within the same second replaces the
      // earlier copy.
      fs::copy_file(database, copy, fs::copy_options::overwrite_existing, copy_error);
      // copy_file carries over the mode of the source, which may let others read it, so the copy
      // is narrowed here. A failure of either step is reported as a storage error and stops the
      // migration.
      if (!copy_error) fs::permissions(copy, kPrivateFilePerms, copy_error);
      if (copy_error) return std::unexpected(ActivityError::storage(copy_error.message()));
    }
  } else {
    // SQLite would create it with the umask's mode; its journal and
    // write-ahead-log files take the database file's mode.
    if (auto error = create_private_file(database)) return std::unexpected(ActivityError::storage(error.message()));
  }

  ActivityRepository repository(database);
  if (auto migrated = repository.migrate(); !migrated) return std::unexpected(std::move(migrated.error()));
  return repository;
}

// SQLite keeps these settings per connection and not in the file, so each new connection needs
// them again. Without foreign_keys, deleting a session would leave its segments behind.
ActivityResult<SqliteConnection> ActivityRepository::connect() const {
  auto connection = SqliteConnection::open(path_, kOpenFlags);
  if (!connection) return connection;
  if (sqlite3_busy_timeout(connection->handle(), kBusyTimeoutMs) != SQLITE_OK) {
    return std::unexpected(ActivityError::database(sqlite3_errmsg(connection->handle())));
  }
  if (auto configured = connection->execute_script("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;");
      !configured) {
    return std::unexpected(std::move(configured.error()));
  }
  return connection;
}

// Runs in one transaction, and user_version is part of what SQLite rolls back, so a failure leaves
// both the old tables and the old version number.
ActivityResult<void> ActivityRepository::migrate() const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  return run_in_transaction(*connection, [&]() -> ActivityResult<void> {
    // The schema script runs at each start, so it has to accept tables that already exist.
    if (auto created = connection->execute_script(kActivitySchemaScript); !created) return created;
    auto version = read_user_version(*connection);
    if (!version) return std::unexpected(std::move(version.error()));
    // Versions 0 and 1 both take this step; at version 2 or later it is skipped.
    if (*version < kActivitySchemaVersion) return connection->execute_script(kActivitySchemaVersion2Script);
    return {};
  });
}

}  // namespace zembo
