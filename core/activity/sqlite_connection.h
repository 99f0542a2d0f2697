#pragma once

#include <sqlite3.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/activity/activity_error.h"
#include "core/activity/sqlite_statement.h"

namespace zembo {

// One open SQLite connection, closed when it goes. A connection belongs to
// the thread that opened it (it is opened without SQLite's own mutex).
class SqliteConnection {
 public:
  // Opens the file with the given SQLITE_OPEN_* flags. The path must be
  // UTF-8 without NUL characters.
  static std::expected<SqliteConnection, ActivityError> open(const std::filesystem::path& path, int flags);

  SqliteConnection(SqliteConnection&& other) noexcept;
  SqliteConnection& operator=(SqliteConnection&& other) noexcept;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection();

  std::expected<SqliteStatement, ActivityError> prepare(std::string_view sql);

  // Prepares one statement and binds the values in order, ready to step.
  template <class... Values>
  std::expected<SqliteStatement, ActivityError> query(std::string_view sql, const Values&... values) {
    auto statement = prepare(sql);
    if (!statement) return statement;
    if (auto bound = statement->bind_all(values...); !bound) return std::unexpected(std::move(bound.error()));
    return statement;
  }

  // Prepares one statement, binds the values in order and runs it to its end.
  template <class... Values>
  std::expected<void, ActivityError> execute(std::string_view sql, const Values&... values) {
    auto statement = prepare(sql);
    if (!statement) return std::unexpected(std::move(statement.error()));
    if (auto bound = statement->bind_all(values...); !bound) return bound;
    return statement->run();
  }

  // Prepares one statement, binds the values in order and steps once: the
  // statement standing on its first row, or none when there is no row.
  template <class... Values>
  std::expected<std::optional<SqliteStatement>, ActivityError> query_first(std::string_view sql,
                                                                           const Values&... values) {
    auto statement = prepare(sql);
    if (!statement) return std::unexpected(std::move(statement.error()));
    if (auto bound = statement->bind_all(values...); !bound) return std::unexpected(std::move(bound.error()));
    auto row = statement->step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return std::optional<SqliteStatement>{};
    return std::optional<SqliteStatement>(std::move(*statement));
  }

  // Runs a fixed script of several statements. Never for text built from data.
  std::expected<void, ActivityError> execute_script(const char* sql);

  // Whether a transaction is open (SQLite ends one by itself on some errors).
  bool in_transaction() const;
  std::int64_t changes() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ActivityError last_error() const;

  sqlite3* db_ = nullptr;
};

}  // namespace zembo
