/*
 * Checks what saving leaves on disk: the exact text, no change after a refused record, and whole
 * files when two threads save at once. The tests go through the fixture's storage and then read
 * the data folder directly, so they judge the files and not just the returned results.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/files/read_json.h"
#include "core/storage/storage.h"
#include "core/storage/storage_test_folder.h"

namespace zembo {
namespace {

using testing::entries_below;
using testing::read_text;

using StorageSaveTest = testing::DiscoveredStorageTest;

TEST_F(StorageSaveTest, SettingsAreWrittenAsPrettyJsonWithOneFinalLineBreak) {
  ASSERT_TRUE(storage_->save_settings(Settings::defaults()).has_value());
  EXPECT_EQ(read_text(data_dir() / "settings.json"), Settings::defaults().to_pretty_text() + "\n");
}

TEST_F(StorageSaveTest, InvalidSettingsAreRefusedWithoutTouchingAnyFile) {
  ASSERT_TRUE(storage_->save_settings(Settings::defaults()).has_value());
  // The good save above gives the refused one existing files that it could damage.
  const auto before = entries_below(data_dir());
  Settings bad = Settings::defaults();
  // 30 seconds is below the one-minute minimum, so validation fails before the save reaches the
  // disk.
  bad.breaks[0].interval_secs = 30;
  auto saved = storage_->save_settings(bad);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().display_text(),
            "Atomic file replacement failed: Blink interval must be between 1 minute and 4 hours");
  // The listing would reveal an added or missing file, and the text check below a rewritten one.
  EXPECT_EQ(entries_below(data_dir()), before);
  EXPECT_EQ(read_text(data_dir() / "settings.json"), Settings::defaults().to_pretty_text() + "\n");
}

TEST_F(StorageSaveTest, SavesFromTwoThreadsNeverOverlap) {
  // Saves of one file share its temporary file, and both files share the
  // lock: an overlap shows up as a failed rename, a failed read-back or a
  // mixed file.
  constexpr int kSaves = 40;
  auto saver = [&](const std::string& who) {
    PersistedState state = PersistedState::defaults_at(0);
    for (int i = 0; i < kSaves; ++i) {
      Settings settings = Settings::defaults();
      // The list grows from one to seven entries and then drops back, at i = 7 for example, so
      // short texts also replace longer ones.
      settings.activity.excluded_apps.assign(static_cast<std::size_t>(i % 7 + 1), who + std::to_string(i));
      auto saved = storage_->save_settings(settings);
      EXPECT_TRUE(saved.has_value()) << saved.error().display_text();
      // `state` outlives the loop pass, so its timers add up: from i = 4 on, each thread's record
      // holds five.
      for (int t = 0; t <= i % 5; ++t) state.timers[who + std::to_string(t)].active_elapsed_secs = i;
      saved = storage_->save_state(state);
      EXPECT_TRUE(saved.has_value()) << saved.error().display_text();
    }
  };
  std::thread a(saver, "a");
  std::thread b(saver, "b");
  a.join();
  b.join();
  // Which thread saved last is unknown, so each file is compared with its own content parsed and
  // written again. A mixture of two saves would fail to parse or come out different.
  for (const char* name : {"settings.json", "settings.prev.json"}) {
    auto settings = read_json<Settings>(data_dir() / name);
    ASSERT_TRUE(settings.has_value()) << name << ": " << settings.error().display_text();
    EXPECT_EQ(read_text(data_dir() / name), settings->to_pretty_text() + "\n");
  }
  for (const char* name : {"state.json", "state.prev.json"}) {
    auto state = PersistedState::from_json_text(read_text(data_dir() / name));
    ASSERT_TRUE(state.has_value()) << name << ": " << state.error().message;
    EXPECT_EQ(read_text(data_dir() / name), state->to_pretty_text() + "\n");
  }
  // After all 160 saves, no temporary file may be left beside the four expected ones.
  EXPECT_EQ(entries_below(data_dir()),
            (std::vector<std::string>{"exports/", "logs/", "settings.json", "settings.prev.json", "state.json",
                                      "state.prev.json"}));
}

}  // namespace
}  // namespace zembo
