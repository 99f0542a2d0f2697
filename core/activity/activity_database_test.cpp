/*
 * Checks how the store opens, migrates and protects its files. Most tests prepare a file on disk,
 * run ActivityRepository::initialize with a fixed time and then compare the database, its bytes
 * and the files beside it. The fixed time makes the names of the pre-migration copies predictable.
 * Old or refused files are written and inspected with the plain SQLite calls, so the code under
 * test has no part in preparing them.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>

#include "core/activity/activity_store_for_tests.h"

namespace zembo {
namespace {

namespace fs = std::filesystem;
using testing::read_file_bytes;

// 2026-03-15 09:30:05 UTC.
constexpr std::int64_t kNow = 1773567005000;

// A version-1 store as an older Zembo left it: same tables, browser sources
// (chrome.exe under two spellings, and another browser) with their time,
// browser and application rules, and a stale "app:chrome.exe" row.
void write_version_1_fixture(const fs::path& path, bool with_injected_failure = false) {
  // Written through the plain SQLite interface because the repository would migrate the file on
  // opening it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Sources 1 and 2 differ only in the case of the executable, and source 5 already holds the
  // unique key "app:chrome.exe" with outdated columns, so a migration can't simply insert that
  // key. The segments start at 0 to 4, which gives the later checks a fixed order.
  std::string script = R"sql(
    CREATE TABLE activity_metadata (key TEXT PRIMARY KEY, value BLOB NOT NULL);
    CREATE TABLE activity_sessions (id TEXT PRIMARY KEY, local_date TEXT NOT NULL, started_at_ms INTEGER NOT NULL,
      ended_at_ms INTEGER, active_secs REAL NOT NULL DEFAULT 0, status TEXT NOT NULL,
      review_status TEXT NOT NULL DEFAULT 'pending');
    CREATE TABLE activity_sources (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,
      identity_key TEXT NOT NULL UNIQUE, executable TEXT, display_name TEXT NOT NULL, domain TEXT,
      encrypted_title BLOB, title_hash TEXT);
    CREATE TABLE activity_segments (id INTEGER PRIMARY KEY AUTOINCREMENT,
      session_id TEXT NOT NULL REFERENCES activity_sessions(id) ON DELETE CASCADE,
      source_id INTEGER REFERENCES activity_sources(id) ON DELETE SET NULL, started_at_ms INTEGER NOT NULL,
      ended_at_ms INTEGER NOT NULL, duration_secs REAL NOT NULL, credited_secs REAL NOT NULL, bucket TEXT NOT NULL,
      classification TEXT);
    CREATE TABLE classification_rules (id INTEGER PRIMARY KEY AUTOINCREMENT, source_kind TEXT NOT NULL,
      matcher TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL, category TEXT NOT NULL,
      domain_wide INTEGER NOT NULL DEFAULT 0, created_at_ms INTEGER NOT NULL);
    INSERT INTO activity_sessions VALUES ('s1', '2026-03-14', 1, 2, 3600.0, 'partial', 'pending');
    INSERT INTO activity_sources VALUES
      (1, 'browser', 'browser:docs.rs:aa', 'chrome.exe', 'docs.rs', 'docs.rs', x'0102', 'aa'),
      (2, 'browser', 'browser:news.org:bb', 'CHROME.EXE', 'news.org', 'news.org', NULL, 'bb'),
      (3, 'browser', 'browser:wiki.org:cc', 'firefox.exe', 'wiki.org', 'wiki.org', NULL, 'cc'),
      (4, 'application', 'app:code.exe', 'code.exe', 'Code', NULL, NULL, NULL),
      (5, 'browser', 'app:chrome.exe', 'old.exe', 'Chrome (old)', 'stale.org', x'09', 'dd');
    INSERT INTO activity_segments (session_id, source_id, started_at_ms, ended_at_ms, duration_secs, credited_secs,
      bucket, classification) VALUES
      ('s1', 1, 0, 1, 1.0, 1.0, 'activity', 'productive'),
      ('s1', 2, 1, 2, 1.0, 1.0, 'activity', NULL),
      ('s1', 3, 2, 3, 1.0, 1.0, 'activity', 'distraction'),
      ('s1', 4, 3, 4, 1.0, 1.0, 'activity', NULL),
      ('s1', NULL, 4, 5, 1.0, 0.0, 'away', NULL);
    INSERT INTO classification_rules (source_kind, matcher, display_name, category, domain_wide, created_at_ms) VALUES
      ('browser', 'browser-domain:docs.rs', 'docs.rs', 'productive', 1, 1),
      ('application', 'app:code.exe', 'Code', 'productive', 0, 2);
    PRAGMA user_version = 1;
  )sql";
  // The migration deletes a browser rule, which fires this trigger and aborts it. The trigger is
  // created after the rows are in place and touches deletes only, so the fixture itself still
  // loads.
  if (with_injected_failure) {
    script +=
        "CREATE TRIGGER injected_failure BEFORE DELETE ON classification_rules "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;";
  }
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  // sqlite3_exec allocates the message, so it is released here; on success the pointer is null,
  // which sqlite3_free accepts.
  sqlite3_free(error);
  // Closed before returning, so that the tests can read the finished file and the repository meets
  // no other connection.
  sqlite3_close(db);
}

class ActivityDatabaseTest : public testing::ActivityStoreTest {
 protected:
  // Every file beside the database other than the database itself.
  std::set<std::string> neighbours() const {
    // Lists journals as well as copies, so an empty set also shows that no journal was left
    // behind.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(database_path().parent_path())) {
      if (entry.path() != database_path()) names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Everything the tables hold, in a stable order, for before/after checks.
  std::string dump(const ActivityRepository& repository) {
    std::string out;
    for (const char* table :
         {"activity_metadata", "activity_sessions", "activity_sources", "activity_segments", "classification_rules"}) {
      // Opens a connection for each table; sorting by the first column, the primary key, makes two
      // dumps comparable as text.
      auto connection = connect(repository);
      auto rows = connection.prepare(std::string("SELECT * FROM ") + table + " ORDER BY 1");
      // A table that can't be read is left out together with its name, so a lost table still
      // changes the dump.
      if (!rows) continue;
      out += table;
      // An error while stepping ends the rows just as the last row does.
      while (rows->step().value_or(false)) {
        out += "\n ";
        // NULL is written out, so that it differs from an empty text.
        for (int i = 0; i < rows->column_count(); ++i) out += (rows->is_null(i) ? "NULL" : rows->text_at(i)) + "|";
      }
      out += "\n";
    }
    return out;
  }
};

// A file made by this start has nothing to preserve, so no copy may appear. The second start then
// takes the path for an existing file and must find the version current.
TEST_F(ActivityDatabaseTest, FirstStartCreatesTheCurrentSchemaWithoutACopy) {
  const auto repository = ActivityRepository::initialize(database_path(), kNow);
  ASSERT_TRUE(repository) << repository.error().display_text();
  EXPECT_EQ(scalar(*repository, "PRAGMA user_version"), "2");
  // The name filter hides the tables and indexes that SQLite creates for itself, such as the ones
  // behind unique columns.
  EXPECT_EQ(scalar(*repository,
                   "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                   "WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite_%' ORDER BY name)"),
            "activity_metadata activity_segments activity_sessions activity_sources classification_rules "
            "idx_segments_session idx_segments_source idx_sessions_date");
  // A new store already contains the Chrome application source, before any activity is recorded.
  EXPECT_EQ(scalar(*repository,
                   "SELECT identity_key || '|' || kind || '|' || executable || '|' || display_name "
                   "FROM activity_sources"),
            "app:chrome.exe|application|chrome.exe|Google Chrome");
  EXPECT_TRUE(neighbours().empty());

  // A later start at version 2 copies nothing and changes nothing.
  const std::string before = dump(*repository);
  // Five seconds later, a copy made by mistake would carry another stamp and show up among the
  // neighbours.
  ASSERT_TRUE(ActivityRepository::initialize(database_path(), kNow + 5000));
  EXPECT_EQ(dump(*repository), before);
  EXPECT_TRUE(neighbours().empty());
}

// Foreign keys, the synchronous level and the busy timeout belong to a connection and not to the
// file, so these values come from connect(). The journal mode isn't set there and stays at
// SQLite's default.
TEST_F(ActivityDatabaseTest, ConnectionsHaveTheStoreSettings) {
  const auto repository = open_store();
  EXPECT_EQ(scalar(repository, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(scalar(repository, "PRAGMA synchronous"), "1");  // NORMAL
  EXPECT_EQ(scalar(repository, "PRAGMA busy_timeout"), "3000");
  EXPECT_EQ(scalar(repository, "PRAGMA journal_mode"), "delete");
}

// Traces the five fixture segments: sources 1 and 2 both move to source 5, source 3 is deleted and
// leaves NULL, source 4 stays, and the away segment never had a source. That gives
// 5,5,NULL,4,NULL.
TEST_F(ActivityDatabaseTest, VersionOneIsCopiedThenMigrated) {
  fs::create_directories(database_path().parent_path());
  write_version_1_fixture(database_path());
  // Read before initialize, because the migration changes the file in place.
  const std::string original = read_file_bytes(database_path());

  const auto repository = ActivityRepository::initialize(database_path(), kNow);
  ASSERT_TRUE(repository) << repository.error().display_text();

  EXPECT_EQ(neighbours(), std::set<std::string>{"activity.pre-v1-20260315-093005.db"});
  // Equal bytes prove that the copy was taken before the first change, schema script included.
  EXPECT_EQ(read_file_bytes(database_path().parent_path() / "activity.pre-v1-20260315-093005.db"), original);
  EXPECT_EQ(scalar(*repository, "PRAGMA user_version"), "2");

  // The stale row became the one Chrome application source...
  EXPECT_EQ(scalar(*repository,
                   "SELECT id || '|' || kind || '|' || executable || '|' || display_name || '|' || "
                   "ifnull(domain, 'NULL') || '|' || ifnull(encrypted_title, 'NULL') || '|' || "
                   "ifnull(title_hash, 'NULL') FROM activity_sources WHERE identity_key = 'app:chrome.exe'"),
            "5|application|chrome.exe|Google Chrome|NULL|NULL|NULL");
  // ...which now holds the time of both chrome.exe browser sources; the other
  // browser's time stays without a source.
  EXPECT_EQ(scalar(*repository,
                   "SELECT group_concat(ifnull(source_id, 'NULL'), ',') FROM "
                   "(SELECT source_id FROM activity_segments ORDER BY started_at_ms)"),
            "5,5,NULL,4,NULL");
  // The three browser rows are gone, while the reused row keeps its id 5 and therefore sorts after
  // the editor's 4.
  EXPECT_EQ(scalar(*repository,
                   "SELECT group_concat(identity_key, ',') FROM "
                   "(SELECT identity_key FROM activity_sources ORDER BY id)"),
            "app:code.exe,app:chrome.exe");
  // The rule for a browser domain is removed with the browser sources; the application rule
  // survives.
  EXPECT_EQ(scalar(*repository, "SELECT group_concat(matcher, ',') FROM classification_rules"), "app:code.exe");
  // Removing sources must not remove recorded time, so the five segments are still there.
  EXPECT_EQ(count(*repository, "activity_segments"), 5);
}

// The injected trigger makes the migration fail inside its transaction. The checks then look for
// each kind of change it would have made: version, source rows, segment links and rules.
TEST_F(ActivityDatabaseTest, AFailedMigrationLeavesVersionAndDataAsTheyWere) {
  fs::create_directories(database_path().parent_path());
  write_version_1_fixture(database_path(), /*with_injected_failure=*/true);

  const auto failed = ActivityRepository::initialize(database_path(), kNow);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ActivityError::Kind::database);
  // The text raised by the trigger has to reach the caller, which also shows that the failure came
  // from the trigger and not from something else.
  EXPECT_NE(failed.error().message.find("injected failure"), std::string::npos) << failed.error().message;

  // Look at the file with a plain connection: the repository was refused.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database_path().c_str(), &db), SQLITE_OK);
  // Returns the first column of the first row, or an empty text if the query fails. The queries
  // below yield a value that isn't NULL, as assigning from a character pointer requires.
  const auto query = [&](const char* text) {
    sqlite3_stmt* statement = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, text, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    // A statement has to be finalized before the connection can close; finalizing a null one does
    // nothing.
    sqlite3_finalize(statement);
    return out;
  };
  EXPECT_EQ(query("PRAGMA user_version"), "1");
  // Four, because the stale row 5 is also marked as a browser source in the fixture and the
  // migration would have changed its kind.
  EXPECT_EQ(query("SELECT count(*) FROM activity_sources WHERE kind = 'browser'"), "4");
  EXPECT_EQ(query("SELECT display_name FROM activity_sources WHERE identity_key = 'app:chrome.exe'"), "Chrome (old)");
  // The links are back to the fixture's own numbers, including source 3, which a finished
  // migration would have deleted.
  EXPECT_EQ(query("SELECT group_concat(ifnull(source_id, 'NULL'), ',') FROM "
                  "(SELECT source_id FROM activity_segments ORDER BY started_at_ms)"),
            "1,2,3,4,NULL");
  EXPECT_EQ(query("SELECT count(*) FROM classification_rules"), "2");
  sqlite3_close(db);
}

// SQLite takes a file of zero bytes for a new database with version 0. Since the file exists, it
// follows the path of an older store and gets a copy.
TEST_F(ActivityDatabaseTest, AnEmptyFileIsVersionZeroAndIsCopiedThenMigrated) {
  fs::create_directories(database_path().parent_path());
  // Creates the file and closes it at once, leaving it empty.
  std::ofstream(database_path()).close();
  const auto repository = ActivityRepository::initialize(database_path(), kNow);
  ASSERT_TRUE(repository) << repository.error().display_text();
  EXPECT_EQ(neighbours(), std::set<std::string>{"activity.pre-v0-20260315-093005.db"});
  EXPECT_EQ(scalar(*repository, "PRAGMA user_version"), "2");
}

// Opening such a file succeeds, as SQLite reads nothing yet; the first read, of the version,
// fails. That happens before the copy and the migration, so neither the file nor its folder
// changes.
TEST_F(ActivityDatabaseTest, AFileThatIsNotADatabaseIsRefusedUntouched) {
  fs::create_directories(database_path().parent_path());
  const std::string junk =
      "These are not the bytes of an SQLite database, not even close to it.\n" + std::string(200, 'x');
  std::ofstream(database_path(), std::ios::binary) << junk;

  const auto refused = ActivityRepository::initialize(database_path(), kNow);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ActivityError::Kind::database);
  // The prefix comes from the error kind and the rest is SQLite's own message.
  EXPECT_EQ(refused.error().display_text(), "Activity database error: file is not a database");
  EXPECT_EQ(read_file_bytes(database_path()), junk);
  // Nothing was copied, since the refusal comes before the copy.
  EXPECT_TRUE(neighbours().empty());
}

// A regular file stands where a folder is needed, so creating the folders fails for any user. The
// error is of the storage kind because SQLite was never reached.
TEST_F(ActivityDatabaseTest, AParentThatCannotBeCreatedIsAStorageError) {
  std::ofstream(folder_.path() / "blocker") << "a file where a folder should be";
  const auto refused = ActivityRepository::initialize(folder_.path() / "blocker" / "Zembo" / "activity.db", kNow);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ActivityError::Kind::storage);
  // Only the prefix is compared; the rest is the operating system's text and can differ.
  EXPECT_TRUE(refused.error().display_text().starts_with("Activity storage error: "));
}

// Depends on foreign keys being switched on for the connection. One source is shared by two
// sessions, so the two delete rules can be told apart.
TEST_F(ActivityDatabaseTest, DeletesCascadeToSegmentsAndDetachFromSources) {
  const auto repository = open_store();
  add_session(repository, "s1", "2026-03-15", "complete");
  add_session(repository, "s2", "2026-03-15", "complete");
  const std::int64_t source = add_source(repository, "app:code.exe");
  add_segment(repository, "s1", source);
  add_segment(repository, "s2", source);
  sql(repository, "DELETE FROM activity_sessions WHERE id = 's1'");
  // The session took its own segment with it and left the other session's alone.
  EXPECT_EQ(count(repository, "activity_segments"), 1);
  // Deleting the source clears the link in the remaining segment and keeps the row, so recorded
  // time isn't lost.
  sql(repository, "DELETE FROM activity_sources WHERE id = ?", source);
  EXPECT_EQ(scalar(repository, "SELECT ifnull(source_id, 'NULL') FROM activity_segments"), "NULL");
}

TEST_F(ActivityDatabaseTest, TrackingPausedIsOneMetadataRow) {
  const auto repository = open_store();
  // With no row stored yet, tracking counts as not paused.
  EXPECT_EQ(repository.tracking_paused(), false);
  ASSERT_TRUE(repository.set_tracking_paused(true));
  EXPECT_EQ(repository.tracking_paused(), true);
  // The flag is stored as the character '1', byte 0x31, and below as '0', byte 0x30.
  EXPECT_EQ(scalar(repository, "SELECT hex(value) FROM activity_metadata WHERE key = 'tracking_paused'"), "31");
  ASSERT_TRUE(repository.set_tracking_paused(false));
  EXPECT_EQ(repository.tracking_paused(), false);
  EXPECT_EQ(scalar(repository, "SELECT hex(value) FROM activity_metadata WHERE key = 'tracking_paused'"), "30");
  // Setting the flag twice has to update the row and not add another.
  EXPECT_EQ(count(repository, "activity_metadata WHERE key = 'tracking_paused'"), 1);

  // Only the single byte '1' means paused.
  for (const SqlBlob& stored : {SqlBlob{}, SqlBlob{'1', '1'}, SqlBlob{1}, SqlBlob{'0'}}) {
    // Tries an empty value, the text "11", the byte 0x01 and '0'. The byte 0x01 differs from the
    // character '1' and so doesn't pause.
    sql(repository, "UPDATE activity_metadata SET value = ? WHERE key = 'tracking_paused'", stored);
    EXPECT_EQ(repository.tracking_paused(), false) << stored.size();
  }
}

// lstat reports on the path itself without following a link. The mask drops the file type and
// keeps the permission bits together with the set-id and sticky bits.
mode_t mode_of(const fs::path& path) {
  struct stat status{};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Under the usual umask (022) the store's folder, the database, its journal,
// write-ahead log and shared memory, pre-migration copies and exports (with
// decrypted titles) are the user's alone.
TEST_F(ActivityDatabaseTest, EveryFileOfTheStoreIsTheUsersAlone) {
  // The umask belongs to the whole process, so the destructor puts the old one back, also when a
  // failed ASSERT leaves the test early. It is set before the store opens, because it affects
  // files as they are created.
  struct Umask022 {
    mode_t old = ::umask(022);
    ~Umask022() { ::umask(old); }
  } umask022;
  const ActivityRepository store = open_store();
  EXPECT_EQ(mode_of(database_path().parent_path()), 0700u);
  EXPECT_EQ(mode_of(database_path()), 0600u);

  {  // A write in progress has its rollback journal beside the database.
    // SQLite deletes the rollback journal at commit in this mode, so the mode is read between the
    // insert and the commit.
    auto connection = connect(store);
    ASSERT_TRUE(connection.execute("BEGIN IMMEDIATE"));
    ASSERT_TRUE(connection.execute("INSERT INTO activity_metadata (key, value) VALUES ('k', x'00')"));
    EXPECT_EQ(mode_of(fs::path(database_path().string() + "-journal")), 0600u);
    ASSERT_TRUE(connection.execute("COMMIT"));
  }
  {  // A database left in write-ahead-log mode.
    // Closing the last connection normally removes the log and the shared memory file, so both are
    // checked while this connection is still open.
    auto connection = connect(store);
    ASSERT_TRUE(connection.execute("PRAGMA journal_mode = WAL"));
    ASSERT_TRUE(connection.execute("INSERT INTO activity_metadata (key, value) VALUES ('w', x'00')"));
    EXPECT_EQ(mode_of(fs::path(database_path().string() + "-wal")), 0600u);
    EXPECT_EQ(mode_of(fs::path(database_path().string() + "-shm")), 0600u);
  }

  const fs::path exports = folder_.path() / "exports";
  // This folder is made by the test with ordinary permissions, so the privacy of an export has to
  // come from the file's own mode.
  fs::create_directories(exports);
  ASSERT_TRUE(store.export_csv(exports / "activity.csv", kNow));
  ASSERT_TRUE(store.export_json(exports / "activity.json", kNow));
  EXPECT_EQ(mode_of(exports / "activity.csv"), 0600u);
  EXPECT_EQ(mode_of(exports / "activity.json"), 0600u);

  // A version-1 file of an older Zembo, still readable by others, is copied
  // for the user alone.
  const fs::path older = folder_.path() / "older" / "activity.db";
  // Its folder is also made by the test, apart from the store above, so the fixture has a place of
  // its own.
  fs::create_directories(older.parent_path());
  write_version_1_fixture(older);
  ::chmod(older.c_str(), 0644);
  ASSERT_TRUE(ActivityRepository::initialize(older, kNow));
  // Without narrowing, the copy would have inherited 0644 from its source and stayed readable by
  // others.
  EXPECT_EQ(mode_of(older.parent_path() / "activity.pre-v1-20260315-093005.db"), 0600u);
}

}  // namespace
}  // namespace zembo
