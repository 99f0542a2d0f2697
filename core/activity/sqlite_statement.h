#pragma once

#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/activity/activity_error.h"

namespace zembo {

using SqlBlob = std::vector<std::uint8_t>;

// One prepared statement, finalized when it goes. Values are only ever bound
// as parameters: no SQL text is built from data.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // Binds the values to the parameters 1, 2, ... in order. Accepts integers
  // and bool (INTEGER), floating point (REAL), text, SqlBlob or a byte span
  // (BLOB), std::nullopt (NULL) and std::optional of any of these.
  template <class... Values>
  std::expected<void, ActivityError> bind_all(const Values&... values) {
    int index = 0;
    std::expected<void, ActivityError> result;
    ((result = result ? bind(++index, values) : result), ...);
    (void)index;
    return result;
  }

  // Advances one row: true when a row is ready, false when done.
  std::expected<bool, ActivityError> step();
  // Runs a statement that returns no rows to its end.
  std::expected<void, ActivityError> run();

  // Steps through every row, handing the statement standing on it to
  // `on_row`.
  template <class OnRow>
  std::expected<void, ActivityError> for_each_row(OnRow&& on_row) {
    for (;;) {
      auto row = step();
      if (!row) return std::unexpected(std::move(row.error()));
      if (!*row) return {};
      on_row(static_cast<const SqliteStatement&>(*this));
    }
  }

  // Makes the statement ready to run again, with no values bound.
  void reset();

  int column_count() const { return sqlite3_column_count(statement_); }
  bool is_null(int column) const;
  std::int64_t int64_at(int column) const;
  double double_at(int column) const;
  std::string text_at(int column) const;
  SqlBlob blob_at(int column) const;
  std::optional<std::int64_t> optional_int64_at(int column) const;
  std::optional<std::string> optional_text_at(int column) const;

 private:
  std::expected<void, ActivityError> check(int code) const;
  std::expected<void, ActivityError> bind_int64(int index, std::int64_t value);
  std::expected<void, ActivityError> bind_double(int index, double value);
  std::expected<void, ActivityError> bind_text(int index, std::string_view value);
  std::expected<void, ActivityError> bind_blob(int index, std::span<const std::uint8_t> value);
  std::expected<void, ActivityError> bind_null(int index);

  template <class T>
  std::expected<void, ActivityError> bind(int index, const T& value) {
    if constexpr (std::is_same_v<T, std::nullopt_t>) {
      return bind_null(index);
    } else if constexpr (requires {
                           value.has_value();
                           *value;
                         }) {
      return value ? bind(index, *value) : bind_null(index);
    } else if constexpr (std::is_same_v<T, bool>) {
      return bind_int64(index, value ? 1 : 0);
    } else if constexpr (std::integral<T>) {
      return bind_int64(index, static_cast<std::int64_t>(value));
    } else if constexpr (std::floating_point<T>) {
      return bind_double(index, static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return bind_text(index, std::string_view(value));
    } else {
      return bind_blob(index, std::span<const std::uint8_t>(value));
    }
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace zembo
