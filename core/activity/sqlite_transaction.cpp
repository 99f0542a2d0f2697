#include "core/activity/sqlite_transaction.h"

#include <utility>

namespace zembo {

std::expected<SqliteTransaction, ActivityError> SqliteTransaction::begin(SqliteConnection& connection) {
  if (auto begun = connection.execute_script("BEGIN DEFERRED"); !begun)
    return std::unexpected(std::move(begun.error()));
  return SqliteTransaction(connection);
}

SqliteTransaction::SqliteTransaction(SqliteTransaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

SqliteTransaction::~SqliteTransaction() { rollback(); }

std::expected<void, ActivityError> SqliteTransaction::commit() {
  if (connection_ == nullptr) return std::unexpected(ActivityError::database("the transaction has already ended"));
  auto committed = connection_->execute_script("COMMIT");
  if (!committed) {
    rollback();
    return committed;
  }
  connection_ = nullptr;
  return {};
}

void SqliteTransaction::rollback() {
  SqliteConnection* connection = std::exchange(connection_, nullptr);
  if (connection != nullptr && connection->in_transaction()) {
    (void)connection->execute_script("ROLLBACK");
  }
}

}  // namespace zembo
