#include "core/activity/sqlite_connection.h"

#include <utility>

#include "core/text/unicode_text.h"

namespace zembo {

std::expected<SqliteConnection, ActivityError> SqliteConnection::open(const std::filesystem::path& path, int flags) {
  const std::string& name = path.native();
  if (name.find('\0') != std::string::npos || name.size() > INT32_MAX || !is_valid_utf8(name)) {
    return std::unexpected(ActivityError::database("the database path is not valid UTF-8 text: " + path.string()));
  }
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  SqliteConnection connection(db);  // closes the handle on every path, failed opens included
  if (code != SQLITE_OK) {
    return std::unexpected(ActivityError::database(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
  }
  return connection;
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

ActivityError SqliteConnection::last_error() const { return ActivityError::database(sqlite3_errmsg(db_)); }

std::expected<SqliteStatement, ActivityError> SqliteConnection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return std::unexpected(last_error());
  }
  return SqliteStatement(db_, statement);
}

std::expected<void, ActivityError> SqliteConnection::execute_script(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    ActivityError error = message != nullptr ? ActivityError::database(message) : last_error();
    sqlite3_free(message);
    return std::unexpected(std::move(error));
  }
  return {};
}

bool SqliteConnection::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

std::int64_t SqliteConnection::changes() const { return sqlite3_changes64(db_); }

}  // namespace zembo
