#include "core/activity/sqlite_statement.h"

#include <utility>

namespace zembo {

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(statement_);
    db_ = std::exchange(other.db_, nullptr);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

std::expected<void, ActivityError> SqliteStatement::check(int code) const {
  if (code == SQLITE_OK) return {};
  const char* message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  return std::unexpected(ActivityError::database(message));
}

std::expected<void, ActivityError> SqliteStatement::bind_int64(int index, std::int64_t value) {
  return check(sqlite3_bind_int64(statement_, index, value));
}

std::expected<void, ActivityError> SqliteStatement::bind_double(int index, double value) {
  return check(sqlite3_bind_double(statement_, index, value));
}

std::expected<void, ActivityError> SqliteStatement::bind_text(int index, std::string_view value) {
  // A null pointer would bind NULL, not the empty text.
  const char* data = value.data() != nullptr ? value.data() : "";
  return check(sqlite3_bind_text64(statement_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

std::expected<void, ActivityError> SqliteStatement::bind_blob(int index, std::span<const std::uint8_t> value) {
  // Likewise an empty blob needs its own call to stay a blob.
  if (value.empty()) return check(sqlite3_bind_zeroblob(statement_, index, 0));
  return check(sqlite3_bind_blob64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT));
}

std::expected<void, ActivityError> SqliteStatement::bind_null(int index) {
  return check(sqlite3_bind_null(statement_, index));
}

std::expected<bool, ActivityError> SqliteStatement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return std::unexpected(ActivityError::database(sqlite3_errmsg(db_)));
}

std::expected<void, ActivityError> SqliteStatement::run() {
  for (;;) {
    auto row = step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return {};
  }
}

void SqliteStatement::reset() {
  // sqlite3_reset repeats the last step's error, which that step already reported.
  (void)sqlite3_reset(statement_);
  (void)sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::int64_t SqliteStatement::int64_at(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteStatement::double_at(int column) const { return sqlite3_column_double(statement_, column); }

std::string SqliteStatement::text_at(int column) const {
  const auto* text = sqlite3_column_text(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

SqlBlob SqliteStatement::blob_at(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  if (data == nullptr) return {};
  return {data, data + size};
}

std::optional<std::int64_t> SqliteStatement::optional_int64_at(int column) const {
  if (is_null(column)) return std::nullopt;
  return int64_at(column);
}

std::optional<std::string> SqliteStatement::optional_text_at(int column) const {
  if (is_null(column)) return std::nullopt;
  return text_at(column);
}

}  // namespace zembo
