/*
 * Runs the whole start of the storage against a real folder and checks what it returns and which
 * files it leaves. Each test puts files in place, calls start() and then compares the records, the
 * sorted folder listing and the file contents byte for byte. The clock stands still unless a test
 * moves it, so dated file names and stamps are known in advance. The last tests check the access
 * modes of everything below the data folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/storage/storage.h"
#include "core/storage/storage_test_folder.h"

namespace zembo {
namespace {

using testing::entries_below;
using testing::kMorning;
using testing::read_text;
using testing::write_text;

using Files = std::vector<std::string>;

// kMorning as local time cut to whole seconds: 09:05:07.042 becomes 090507. The names below depend
// on the clock still standing at kMorning when the copy is made.
const std::string kCorruptStamp = "20250304-090507";
const std::string kSettingsCorrupt = "settings-invalid.corrupt-" + kCorruptStamp + ".json";
const std::string kStateCorrupt = "state.corrupt-" + kCorruptStamp + ".json";

Settings dark_settings() {
  Settings settings = Settings::defaults();
  settings.experience.theme = "dark";
  return settings;
}

// Dated one minute before kMorning, so its lastSavedAt differs from that of fresh_state() and a
// test can tell a loaded record from a new default one.
PersistedState state_with_blink_at(double secs) {
  PersistedState state = PersistedState::defaults_at(kMorning - 60'000);
  state.normalize(Settings::defaults(), kMorning);
  state.timers["blink"].active_elapsed_secs = secs;
  return state;
}

// The exact bytes a save leaves on disk: the pretty text and one final line break.
std::string file_text(const Settings& settings) { return settings.to_pretty_text() + "\n"; }
std::string file_text(const PersistedState& state) { return state.to_pretty_text() + "\n"; }

// What a start at kMorning must arrive at when no state file can be used: defaults dated by the
// clock, then normalised against the default settings.
PersistedState fresh_state() {
  PersistedState state = PersistedState::defaults_at(kMorning);
  state.normalize(Settings::defaults(), kMorning);
  return state;
}

class StorageInitializeTest : public testing::StorageTest {
 protected:
  std::expected<StorageStart, StorageError> start() { return Storage::initialize(clock_); }
  std::filesystem::path at(std::string_view name) const { return data_dir() / name; }
  void put(std::string_view name, std::string_view text) {
    std::filesystem::create_directories(data_dir());
    write_text(at(name), text);
  }

  // Shared with each Storage that start() makes, so moving it here also moves the time the storage
  // sees.
  std::shared_ptr<FixedWallClock> clock_ = std::make_shared<FixedWallClock>(kMorning);
};

TEST_F(StorageInitializeTest, FirstStartWritesDefaultsAndLogsWithoutPreviousCopies) {
  auto started = start();
  ASSERT_TRUE(started.has_value()) << started.error().display_text();
  EXPECT_EQ(started->settings, Settings::defaults());
  EXPECT_EQ(started->state, fresh_state());
  EXPECT_EQ(started->state.last_saved_at, "2025-03-04T09:05:07.042+00:00");
  // initialize() finds the folder by itself; this makes sure that it is the one the fixture looks
  // into.
  EXPECT_EQ(started->storage.app_paths().data_dir, data_dir());
  // The save at start would refresh the previous copies, but there was no main file to copy, so no
  // .prev.json appears.
  EXPECT_EQ(entries_below(data_dir()),
            (Files{"exports/", "logs/", "logs/zembo-2025-03-04.log", "settings.json", "state.json"}));
  EXPECT_EQ(read_text(at("settings.json")), file_text(Settings::defaults()));
  EXPECT_EQ(read_text(at("state.json")), file_text(fresh_state()));
  EXPECT_EQ(read_text(at("logs/zembo-2025-03-04.log")), "2025-03-04 09:05:07.042 [INFO] Storage initialized\n");
}

TEST_F(StorageInitializeTest, SecondStartReadsBothFilesAndKeepsThemAsPreviousCopies) {
  put("settings.json", file_text(dark_settings()));
  put("state.json", file_text(state_with_blink_at(42.5)));
  const std::string settings_before = read_text(at("settings.json"));
  const std::string state_before = read_text(at("state.json"));
  // The second start runs an hour later, so a state given a new lastSavedAt while loading would
  // differ from the one expected below.
  clock_->advance(3'600'000);

  auto started = start();
  ASSERT_TRUE(started.has_value()) << started.error().display_text();
  EXPECT_EQ(started->settings, dark_settings());
  EXPECT_EQ(started->state, state_with_blink_at(42.5));  // lastSavedAt as loaded
  EXPECT_EQ(entries_below(data_dir()), (Files{"exports/", "logs/", "logs/zembo-2025-03-04.log", "settings.json",
                                              "settings.prev.json", "state.json", "state.prev.json"}));
  EXPECT_EQ(read_text(at("settings.prev.json")), settings_before);
  EXPECT_EQ(read_text(at("state.prev.json")), state_before);
  EXPECT_EQ(read_text(at("settings.json")), settings_before);
  EXPECT_EQ(read_text(at("state.json")), state_before);
}

// Every way a settings file can be unusable, with and without a good or bad
// previous copy. The broken main file is kept as its corrupt copy, and the
// previous copy is never overwritten by it.
TEST_F(StorageInitializeTest, UnusableSettingsFileIsCopiedAsideAndThePreviousCopyOrDefaultsUsed) {
  // The search text is 18 characters long, the length passed to replace. Were it not found,
  // replace would throw, so a changed file format cannot leave this case testing a good file.
  std::string schema_9 = file_text(dark_settings());
  schema_9.replace(schema_9.find("\"schemaVersion\": 3"), 18, "\"schemaVersion\": 9");
  // This file is proper JSON with the current version, so only the check of its values can turn it
  // down.
  Settings short_interval = dark_settings();
  short_interval.breaks[0].interval_secs = 30;
  const std::string good_previous = file_text(dark_settings());
  // Cut off after the first key, so the previous copy fails to parse too and only the defaults
  // remain.
  const std::string bad_previous = "{\"schemaVersion\": 3,";

  struct Case {
    const char* name;
    std::string main;
    std::optional<std::string> previous;
    Settings expected;
  };
  const Case cases[] = {
      {"invalid JSON, good previous copy", "{not json", good_previous, dark_settings()},
      {"schema version 9, good previous copy", schema_9, good_previous, dark_settings()},
      {"schema version 9, no previous copy", schema_9, std::nullopt, Settings::defaults()},
      {"30-second interval, good previous copy", json::to_pretty_text(short_interval), good_previous, dark_settings()},
      {"30-second interval, no previous copy", json::to_pretty_text(short_interval), std::nullopt,
       Settings::defaults()},
      {"both files unreadable", "", bad_previous, Settings::defaults()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty folder: the clock stands still, so a corrupt copy left by the case
    // before would have the same name and confuse the listing.
    std::filesystem::remove_all(data_dir());
    put("settings.json", c.main);
    if (c.previous) put("settings.prev.json", *c.previous);

    auto started = start();
    ASSERT_TRUE(started.has_value()) << started.error().display_text();
    EXPECT_EQ(started->settings, c.expected);
    EXPECT_EQ(read_text(at("settings.json")), file_text(c.expected));
    // Holds for the empty main file too: it is copied aside as an empty file, not treated as
    // missing.
    EXPECT_EQ(read_text(at(kSettingsCorrupt)), c.main);
    // Built in the sorted order of the listing: "settings-invalid" comes before "settings.json"
    // because '-' (0x2D) is less than '.' (0x2E).
    Files files{"exports/", "logs/", "logs/zembo-2025-03-04.log", kSettingsCorrupt, "settings.json"};
    if (c.previous) {
      files.push_back("settings.prev.json");
      // Left as it was even when it is broken itself, since the save at start runs with
      // PreviousCopy::keep.
      EXPECT_EQ(read_text(at("settings.prev.json")), *c.previous);
    }
    files.push_back("state.json");
    EXPECT_EQ(entries_below(data_dir()), files);
  }
}

TEST_F(StorageInitializeTest, KeptPreviousCopyIsRefreshedByTheNextOrdinarySave) {
  put("settings.json", "{broken");
  put("settings.prev.json", file_text(dark_settings()));
  auto started = start();
  ASSERT_TRUE(started.has_value()) << started.error().display_text();
  Settings light = dark_settings();
  light.experience.theme = "light";
  // The start has written the dark settings to the main file, so both files hold them now. This
  // save puts the light ones in the main file, and the previous copy must then hold neither those
  // nor the broken text.
  ASSERT_TRUE(started->storage.save_settings(light).has_value());
  EXPECT_EQ(read_text(at("settings.json")), file_text(light));
  EXPECT_EQ(read_text(at("settings.prev.json")), file_text(dark_settings()));
}

TEST_F(StorageInitializeTest, MissingStateWithPreviousCopyUsesItAndCopiesNothingAside) {
  const std::string previous = file_text(state_with_blink_at(7.0));
  put("state.prev.json", previous);
  auto started = start();
  ASSERT_TRUE(started.has_value()) << started.error().display_text();
  EXPECT_EQ(started->state, state_with_blink_at(7.0));
  // A missing main file does not count as set aside, so there is no corrupt copy, and the refresh
  // finds nothing to put over the previous copy.
  EXPECT_EQ(entries_below(data_dir()), (Files{"exports/", "logs/", "logs/zembo-2025-03-04.log", "settings.json",
                                              "state.json", "state.prev.json"}));
  EXPECT_EQ(read_text(at("state.json")), previous);
  EXPECT_EQ(read_text(at("state.prev.json")), previous);
}

TEST_F(StorageInitializeTest, UnreadableStateIsCopiedAsideAndNormalisedPreviousCopyUsed) {
  PersistedState previous = state_with_blink_at(9.0);
  // Two things the start must put right: a timer whose break is not in the settings, and a version
  // number that is not the current one. Unlike settings of version 9, a state of version 7 is
  // still used.
  previous.timers["removed-break"] = TimerRuntime{};
  previous.schema_version = 7;
  put("state.json", "{\"schemaVersion\": 2}");  // required keys missing
  put("state.prev.json", file_text(previous));

  auto started = start();
  ASSERT_TRUE(started.has_value()) << started.error().display_text();
  EXPECT_EQ(started->state, state_with_blink_at(9.0));
  EXPECT_EQ(read_text(at(kStateCorrupt)), "{\"schemaVersion\": 2}");
  EXPECT_EQ(read_text(at("state.json")), file_text(state_with_blink_at(9.0)));
  // Only the main file gets the normalised state; the previous copy keeps the extra timer and
  // version 7.
  EXPECT_EQ(read_text(at("state.prev.json")), file_text(previous));
}

TEST_F(StorageInitializeTest, StartFailsWhenACorruptCopyOrTheLogCannotBeWritten) {
  struct Case {
    const char* name;
    const char* blocked;  // made a folder so it cannot be written as a file
    const char* expected;
  };
  const Case cases[] = {
      {"corrupt copy", "settings-invalid.corrupt-20250304-090507.json", "I/O error: Is a directory (os error 21)"},
      {"log file", "logs/zembo-2025-03-04.log", "I/O error: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(data_dir());
    put("settings.json", "{broken");
    // Also creates "logs" on the way in the second case. Opening a folder for writing fails with
    // error 21, which gives both cases the same text although they stop at different steps: the
    // first while loading, the second after both saves.
    std::filesystem::create_directories(at(c.blocked));
    auto started = start();
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().display_text(), c.expected);
  }
  // The failed copy stopped the start before anything was saved.
  std::filesystem::remove_all(data_dir());
  put("settings.json", "{broken");
  std::filesystem::create_directories(at(kSettingsCorrupt));
  ASSERT_FALSE(start().has_value());
  EXPECT_EQ(read_text(at("settings.json")), "{broken");
  EXPECT_FALSE(std::filesystem::exists(at("state.json")));
}

// Modes of everything below `folder` (and of the folder itself, as "."),
// relative names sorted.
std::map<std::string, mode_t> modes_below(const std::filesystem::path& folder) {
  std::map<std::string, mode_t> modes;
  auto mode_of = [](const std::filesystem::path& path) {
    // Zeroed so that a path lstat cannot read yields mode 0 and fails the comparison instead of
    // passing by chance.
    struct stat status{};
    ::lstat(path.c_str(), &status);
    // Drops the file type bits and keeps the permission, set-id and sticky bits, so a stray one of
    // those shows up as well.
    return status.st_mode & 07777;
  };
  modes["."] = mode_of(folder);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    modes[std::filesystem::relative(entry.path(), folder).string()] = mode_of(entry.path());
  }
  return modes;
}

// Under the usual umask of a desktop session (022) every folder of the data
// folder is 0700 and every file 0600: other accounts of the machine must not
// read program names, times or exports.
class PrivateDataFolderTest : public StorageInitializeTest {
 protected:
  // The umask belongs to the whole process, so the old one is kept for TearDown. With 022,
  // ordinary creation gives 0755 and 0644; the narrower modes must therefore come from the storage
  // code.
  void SetUp() override { old_umask_ = ::umask(022); }
  void TearDown() override {
    ::umask(old_umask_);
    StorageInitializeTest::TearDown();
  }

  void expect_private() {
    for (const auto& [name, mode] : modes_below(data_dir())) {
      const bool folder = std::filesystem::is_directory(data_dir() / name);
      EXPECT_EQ(mode, folder ? 0700u : 0600u) << name;
    }
  }

  mode_t old_umask_ = 0;
};

TEST_F(PrivateDataFolderTest, EverythingTheStorageWritesIsTheUsersAlone) {
  ASSERT_TRUE(Storage::initialize(clock_));
  write_text(data_dir() / "settings.json", "{ broken");  // copied aside at the next start
  auto start = Storage::initialize(clock_);
  ASSERT_TRUE(start) << start.error().display_text();
  ASSERT_TRUE(start->storage.event("app_started", json::JsonValue::object()));
  // settings.prev.json is not expected: the first start had no main file to copy, and the second
  // set the broken one aside and kept the previous copy as it was, that is, absent.
  for (const std::string name : {"settings.json", "state.json", "state.prev.json", kSettingsCorrupt.c_str(),
                                 "logs/zembo-2025-03-04.log", "logs/events-2025-03-04.jsonl"}) {
    EXPECT_TRUE(std::filesystem::exists(data_dir() / name)) << name;
  }
  expect_private();
}

TEST_F(PrivateDataFolderTest, FilesOfAnEarlierRunAreNarrowedAtStart) {
  std::filesystem::create_directories(data_dir() / "logs");
  std::filesystem::create_directories(data_dir() / "exports");
  write_text(data_dir() / "settings.json", file_text(Settings::defaults()));
  // The database, yesterday's log and the export are not written by this start, so their modes
  // change only if it goes through files already there.
  write_text(data_dir() / "activity.db", "");
  write_text(data_dir() / "logs" / "zembo-2025-03-03.log", "old\n");
  write_text(data_dir() / "exports" / "zembo-activity-20250303-120000.csv", "date\n");
  // Set outright, so the test does not depend on the modes that creation happened to give.
  for (const char* name : {".", "logs", "exports"}) ::chmod((data_dir() / name).c_str(), 0755);
  for (const char* name :
       {"settings.json", "activity.db", "logs/zembo-2025-03-03.log", "exports/zembo-activity-20250303-120000.csv"}) {
    ::chmod((data_dir() / name).c_str(), 0644);
  }
  auto start = Storage::initialize(clock_);
  ASSERT_TRUE(start) << start.error().display_text();
  expect_private();
}

}  // namespace
}  // namespace zembo
