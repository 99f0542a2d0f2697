#pragma once

// Test support: a ZemboState with the real scheduler, storage and activity
// engine on a private data folder, a fixed wall clock, the recording app and
// a scripted desktop probe registered in it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/protect/scratch_folder_for_tests.h"
#include "core/storage/storage_test_folder.h"
#include "src/app_windows/desktop_probe_access.h"
#include "src/probes/testing/scripted_desktop_probe.h"
#include "src/shell/testing/fake_app.h"
#include "src/state/zembo_state.h"

namespace zembo::state::testing {

// Monday 2 March 2026, 10:00:00 UTC.
inline constexpr std::int64_t kStartMs = 1'772'445'600'000;

// One break, "blink": due after 60 s of activity, a 10 s heads-up, 20 s
// long; no active hours, so every second counts.
inline Settings one_break_settings() {
  Settings settings = Settings::defaults();
  BreakDefinition blink = settings.breaks.front();
  blink.id = "blink";
  blink.name = "Blink";
  blink.interval_secs = 60;
  blink.duration_secs = 20;
  blink.enabled = true;
  settings.breaks = {blink};
  settings.schedule.enabled = false;
  settings.experience.warning_secs = 10;
  return settings;
}

struct StateOptions {
  Settings settings = one_break_settings();
  bool tracking_on = false;  // consent given and tracking enabled
  // Counted seconds of "blink" at start; 60 makes the first tick warn.
  double blink_elapsed_secs = 0.0;
  // Runs on the fresh store before the activity engine reads it.
  std::function<void(const ActivityRepository&)> seed_store = {};
};

class StateFixture {
 public:
  explicit StateFixture(StateOptions options = {}) {
    auto paths = AppPaths::within(folder.path() / "Zembo");
    std::filesystem::create_directories(paths.logs_dir);
    std::filesystem::create_directories(paths.exports_dir);
    if (options.tracking_on) {
      options.settings.activity.consented = true;
      options.settings.activity.enabled = true;
    }
    auto repository = ActivityRepository::initialize(paths.activity_db, kStartMs);
    EXPECT_TRUE(repository) << repository.error().display_text();
    if (options.seed_store) options.seed_store(*repository);
    auto engine = ActivityEngine::create(std::move(*repository), options.settings.activity, kStartMs, "2026-03-02");
    EXPECT_TRUE(engine) << engine.error().display_text();
    Storage storage(paths, clock);
    PersistedState runtime = PersistedState::defaults_at(kStartMs);
    runtime.timers["blink"].active_elapsed_secs = options.blink_elapsed_secs;
    Scheduler scheduler(options.settings, std::move(runtime), *clock);
    state = std::make_shared<ZemboState>(clock, std::move(storage), std::move(scheduler), std::move(*engine));
    app.registry.manage(state);
    app_windows::register_desktop_probe(app, probe);
  }

  const AppPaths& paths() const { return state->storage.app_paths(); }

  // The journal's lines, oldest first.
  std::vector<std::string> journal_lines() const { return lines_of(paths().logs_dir, "events-"); }
  std::vector<std::string> log_lines() const { return lines_of(paths().logs_dir, "zembo-"); }

  // Journal kinds in order, read from the "type" member of each line.
  std::vector<std::string> journal_kinds() const {
    std::vector<std::string> kinds;
    for (const std::string& line : journal_lines()) {
      const auto at = line.find("\"type\":\"");
      if (at == std::string::npos) continue;
      const auto start = at + 8;
      kinds.push_back(line.substr(start, line.find('"', start) - start));
    }
    return kinds;
  }

  // The messages of the log, without their time stamps.
  std::vector<std::string> log_messages() const {
    std::vector<std::string> messages;
    for (const std::string& line : log_lines()) {
      const auto at = line.find("] ");
      messages.push_back(at == std::string::npos ? line : line.substr(line.find('[')));
    }
    return messages;
  }

  zembo::testing::ScratchFolder folder;
  zembo::testing::ScopedConfigHome config_home{folder.path() / "config"};
  zembo::testing::ScopedEnv time_zone{"TZ", "UTC"};
  std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(kStartMs);
  shell::testing::FakeApp app;
  std::shared_ptr<platform::testing::ScriptedDesktopProbe> probe =
      std::make_shared<platform::testing::ScriptedDesktopProbe>();
  std::shared_ptr<ZemboState> state;

 private:
  static std::vector<std::string> lines_of(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(folder)) return lines;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(prefix)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::ifstream in(file);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
  }
};

}  // namespace zembo::state::testing
