#pragma once

#include <expected>
#include <type_traits>

#include "core/activity/activity_error.h"
#include "core/activity/sqlite_connection.h"

namespace zembo {

// A deferred transaction ("BEGIN DEFERRED" ... "COMMIT"). Whatever ends it
// early, it is rolled back when it goes, but only while SQLite still has it
// open: some errors end a transaction by themselves. A failed rollback is
// ignored, so the error that caused it is the one reported.
class SqliteTransaction {
 public:
  static std::expected<SqliteTransaction, ActivityError> begin(SqliteConnection& connection);

  SqliteTransaction(SqliteTransaction&& other) noexcept;
  SqliteTransaction& operator=(SqliteTransaction&&) = delete;
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  ~SqliteTransaction();

  // "COMMIT"; when it fails the transaction is rolled back and the commit's
  // error returned.
  std::expected<void, ActivityError> commit();
  void rollback();

 private:
  explicit SqliteTransaction(SqliteConnection& connection) : connection_(&connection) {}

  SqliteConnection* connection_;  // null once finished
};

// Runs `body` (returning std::expected<T, ActivityError>) inside one deferred
// transaction: commits when it succeeds, rolls back and returns its error when
// it fails. The first error always wins.
template <class Body>
auto run_in_transaction(SqliteConnection& connection, Body&& body) -> std::invoke_result_t<Body&> {
  auto transaction = SqliteTransaction::begin(connection);
  if (!transaction) return std::unexpected(std::move(transaction.error()));
  auto result = body();
  if (!result) {
    transaction->rollback();
    return result;
  }
  if (auto committed = transaction->commit(); !committed) return std::unexpected(std::move(committed.error()));
  return result;
}

}  // namespace zembo
