#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activity/sqlite_connection.h"
#include "core/activity/sqlite_transaction.h"
#include "core/protect/scratch_folder_for_tests.h"

namespace zembo {
namespace {

using zembo::testing::ScratchFolder;

constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = SqliteConnection::open(folder_ / "test.db", kFlags);
    ASSERT_TRUE(opened) << opened.error().message;
    db_.emplace(std::move(*opened));
    ASSERT_TRUE(
        db_->execute_script("PRAGMA foreign_keys = ON;"
                            "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                            "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id) "
                            "DEFERRABLE INITIALLY DEFERRED);"
                            "CREATE TABLE item (value);"));
  }

  std::int64_t count(const char* table) {
    auto statement = db_->prepare(std::string("SELECT count(*) FROM ") + table);
    EXPECT_TRUE(statement && statement->step().value_or(false));
    return statement->int64_at(0);
  }

  ScratchFolder folder_;
  std::optional<SqliteConnection> db_;
};

TEST_F(SqliteTest, BoundValuesKeepTheirTypesEmptyTextAndBlobIncluded) {
  const SqlBlob blob{0, 1, 255};
  const std::optional<std::string> none;
  const std::optional<std::int64_t> some = 42;
  ASSERT_TRUE(db_->execute("INSERT INTO item VALUES (?), (?), (?), (?), (?), (?), (?), (?), (?)", std::int64_t{-7}, 1.5,
                           std::string("text"), std::string(), blob, SqlBlob{}, std::nullopt, none, some));
  auto rows = db_->prepare("SELECT typeof(value), value FROM item ORDER BY rowid");
  ASSERT_TRUE(rows);
  std::vector<std::string> types;
  while (rows->step().value_or(false)) types.push_back(rows->text_at(0));
  EXPECT_EQ(types,
            (std::vector<std::string>{"integer", "real", "text", "text", "blob", "blob", "null", "null", "integer"}));

  auto blob_row = db_->prepare("SELECT value FROM item WHERE typeof(value) = 'blob' AND length(value) = ?");
  ASSERT_TRUE(blob_row && blob_row->bind_all(3));
  ASSERT_TRUE(blob_row->step().value_or(false));
  EXPECT_EQ(blob_row->blob_at(0), blob);
}

TEST_F(SqliteTest, AFailedBodyIsRolledBackAndItsErrorKept) {
  const auto result = run_in_transaction(*db_, [&]() -> std::expected<int, ActivityError> {
    if (auto inserted = db_->execute("INSERT INTO item VALUES (1)"); !inserted)
      return std::unexpected(inserted.error());
    return std::unexpected(ActivityError::data("first"));
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ActivityError::data("first"));
  EXPECT_FALSE(db_->in_transaction());
  EXPECT_EQ(count("item"), 0);
}

TEST_F(SqliteTest, AFailedCommitRollsBackAndReportsTheCommitError) {
  const auto result = run_in_transaction(*db_, [&]() -> std::expected<void, ActivityError> {
    if (auto inserted = db_->execute("INSERT INTO item VALUES (1)"); !inserted) return inserted;
    return db_->execute("INSERT INTO child VALUES (99)");  // checked only at COMMIT
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ActivityError::Kind::database);
  EXPECT_NE(result.error().message.find("FOREIGN KEY"), std::string::npos) << result.error().message;
  EXPECT_FALSE(db_->in_transaction());
  EXPECT_EQ(count("item"), 0);
  EXPECT_EQ(count("child"), 0);
}

TEST_F(SqliteTest, RollsBackOnlyWhileTheTransactionIsOpen) {
  std::vector<std::string> statements;
  sqlite3_trace_v2(
      db_->handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void*, void* sql) {
        static_cast<std::vector<std::string>*>(context)->push_back(static_cast<const char*>(sql));
        return 0;
      },
      &statements);

  // The body ends the transaction itself, as SQLite does on some errors.
  const auto ended_inside = run_in_transaction(*db_, [&]() -> std::expected<void, ActivityError> {
    (void)db_->execute_script("ROLLBACK");
    return std::unexpected(ActivityError::data("after the end"));
  });
  EXPECT_EQ(ended_inside.error(), ActivityError::data("after the end"));
  EXPECT_EQ(std::count(statements.begin(), statements.end(), "ROLLBACK"), 1) << "no second rollback";

  {
    auto transaction = SqliteTransaction::begin(*db_);
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(db_->execute("INSERT INTO item VALUES (2)"));
  }  // dropped while open
  EXPECT_EQ(std::count(statements.begin(), statements.end(), "ROLLBACK"), 2);
  EXPECT_EQ(count("item"), 0);

  const auto committed = run_in_transaction(*db_, [&] { return db_->execute("INSERT INTO item VALUES (3)"); });
  EXPECT_TRUE(committed);
  EXPECT_EQ(std::count(statements.begin(), statements.end(), "ROLLBACK"), 2);
  EXPECT_EQ(count("item"), 1);
}

TEST(SqliteConnectionOpen, RefusesPathsThatAreNotUtf8Text) {
  ScratchFolder folder;
  for (const std::string& name : {std::string("bad\xff.db"), std::string("nul\0.db", 7)}) {
    const auto opened = SqliteConnection::open(folder.path() / name, kFlags);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, ActivityError::Kind::database);
  }
  EXPECT_TRUE(SqliteConnection::open(folder.path() / "caf\xc3\xa9.db", kFlags));
}

}  // namespace
}  // namespace zembo
