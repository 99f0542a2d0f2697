/*
 * Checks what delete_history removes and what it must leave alone, in the database and in the
 * folder around it. The fixture's constructor fills each table, leaves two migration copies and
 * adds files that resemble them; the tests then compare row counts and file names before and
 * after. One test runs the deletion through, the other stops it halfway with a trigger and calls
 * it again.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/activity/activity_store_for_tests.h"
#include "core/files/file_io.h"

namespace zembo {
namespace {

namespace fs = std::filesystem;

// 2026-03-15 09:30:05 UTC.
constexpr std::int64_t kNow = 1773567005000;

class ActivityHistoryTest : public testing::ActivityStoreTest {
 protected:
  // store_ is already open here, since members are initialized before the constructor body. Checks
  // use EXPECT because gtest's ASSERT macros cannot return from a constructor.
  ActivityHistoryTest() {
    add_session(store_, "s", "2026-03-15", "complete");
    const std::int64_t code = add_source(store_, "app:code.exe");
    add_segment(store_, "s", code);
    add_segment(store_, "s", std::nullopt);
    EXPECT_TRUE(store_.save_rule(code, ActivityCategory::productive, false, kNow));
    // A titled source makes the store keep its hashing key.
    EXPECT_TRUE(store_.resolve_source({"firefox.exe", "Firefox", "example.org", "Plan", ActivitySourceKind::browser}));
    EXPECT_TRUE(store_.set_tracking_paused(true));

    // Two copies as a start before each of two migrations would have left them.
    for (const std::int64_t at : {kNow, kNow + 1000}) {
      // Lowering the version makes initialize migrate again, and so leave another copy.
      sql(store_, "PRAGMA user_version = 1");
      EXPECT_TRUE(ActivityRepository::initialize(database_path(), at));
    }
    // Near misses for the copy filter: the .txt has the prefix but not the extension,
    // other.pre-v1-x.db the extension but not the prefix, and activity.db.bak neither.
    for (const char* kept : {"settings.json", "state.json", "activity.pre-v1-notes.txt", "other.pre-v1-x.db",
                             "activity.db.bak", "logs/zembo-2026-03-15.log"}) {
      fs::create_directories((folder() / kept).parent_path());
      EXPECT_EQ(write_file_synced(folder() / kept, "keep"), std::error_code{});
    }
  }

  fs::path folder() const { return database_path().parent_path(); }

  // Not recursive, so the logs folder counts as one name.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.insert(entry.path().filename().string());
    return names;
  }

  std::string counts() {
    std::string text;
    for (const char* table :
         {"activity_segments", "activity_sessions", "activity_sources", "classification_rules", "activity_metadata"}) {
      text += std::to_string(count(store_, table)) + " ";
    }
    return text;
  }

  ActivityRepository store_ = open_store();
};

TEST_F(ActivityHistoryTest, DeletionEmptiesEveryTableButThePauseAndRemovesCopiesAndSideFiles) {
  // The database, two copies and six kept entries make nine, so no side files exist yet and the
  // loop below has to create them.
  EXPECT_EQ(files().size(), 9u) << "two copies beside the database and the files to keep";
  for (const char* side : {"activity.db-wal", "activity.db-shm"}) {
    EXPECT_EQ(write_file_synced(folder() / side, ""), std::error_code{});
  }

  ASSERT_TRUE(store_.delete_history());
  EXPECT_EQ(counts(), "0 0 0 0 1 ");
  EXPECT_EQ(scalar(store_, "SELECT key FROM activity_metadata"), "tracking_paused");
  EXPECT_EQ(store_.tracking_paused(), true);
  EXPECT_EQ(files(), (std::set<std::string>{"activity.db", "settings.json", "state.json", "activity.pre-v1-notes.txt",
                                            "other.pre-v1-x.db", "activity.db.bak", "logs"}));

  ASSERT_TRUE(store_.delete_history()) << "an empty store deletes again";
  EXPECT_EQ(counts(), "0 0 0 0 1 ");
}

TEST_F(ActivityHistoryTest, AFailedStatementStopsTheDeletionAndASecondCallFinishesIt) {
  // The trigger fires on the rule saved by the constructor and aborts the fourth statement. Three
  // tables are empty by then, while the rule and both metadata rows, the hashing key and the
  // pause, remain.
  sql(store_, "CREATE TRIGGER keep_rules BEFORE DELETE ON classification_rules BEGIN SELECT RAISE(ABORT, 'kept'); END");
  const auto stopped = store_.delete_history();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().display_text(), "Activity database error: kept");
  EXPECT_EQ(counts(), "0 0 0 1 2 ") << "what ran before the failure stays done";
  EXPECT_EQ(files().size(), 9u) << "the copies are removed only after the database";

  sql(store_, "DROP TRIGGER keep_rules");
  // The script starts again from the top; deleting from the emptied tables does nothing.
  ASSERT_TRUE(store_.delete_history());
  EXPECT_EQ(counts(), "0 0 0 0 1 ");
  EXPECT_EQ(files().size(), 7u);
}

}  // namespace
}  // namespace zembo
