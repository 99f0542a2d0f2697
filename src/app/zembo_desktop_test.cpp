// Zembo as a user meets it: the real executable on the virtual display
// (openbox, a private session bus) with private folders, checked only by
// what a person could see: files, journal and log lines, windows by class,
// title and place, the active window, exit codes and screenshots; a small
// XEmbed tray of the test's own docks the status icon. The user
// is kept active with pointer motion, so idle rules never interfere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "core/settings/settings.h"
#include "core/state/persisted_state.h"
#include "core/time/local_time.h"
#include "core/time/wall_clock.h"
#include "src/app/testing/desktop_session.h"
#include "src/app/testing/zembo_process.h"
#include "src/platform/gtk/single_instance_guard.h"
#include "src/platform/gtk/testing/web_processes.h"
#include "src/platform/gtk/testing/xembed_tray_host.h"
#include "src/platform/x11/spawned_test_window.h"

extern char** environ;

namespace zembo::app {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::DesktopSession;
using testing::PrivateFolders;
using testing::ScreenWindow;
using testing::ZemboProcess;
namespace fs = std::filesystem;

constexpr auto start_limit = 60s;
constexpr auto exit_limit = 30s;

std::vector<std::string> file_names(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The memory maps of the web processes the process `parent` started.
std::string web_process_maps(pid_t parent) {
  std::string maps;
  for (const std::string& one : platform::testing::web_process_maps_of(parent)) maps += one;
  return maps;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The event journal made a pipe nobody reads yet, so the program's main
// thread stalls at its first journal line (the start's own), as it would on
// a disk that hangs; journal failures never stop a start, but this is no
// failure, only a wait. `release` lets the line through and leaves a plain
// file holding it behind for the lines that follow.
class StalledJournal {
 public:
  explicit StalledJournal(fs::path file) : file_(std::move(file)) {
    fs::create_directories(file_.parent_path());
    EXPECT_EQ(::mkfifo(file_.c_str(), 0600), 0) << file_;
  }
  StalledJournal(const StalledJournal&) = delete;
  StalledJournal& operator=(const StalledJournal&) = delete;
  ~StalledJournal() { release(); }

  void release() {
    if (released_) return;
    released_ = true;
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    // The writer waiting to open the pipe is let in by this reader; take
    // its line, then let later writers find no pipe.
    std::string lines;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!lines.ends_with('\n') && std::chrono::steady_clock::now() < deadline) {
      char buffer[4096];
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        lines.append(buffer, static_cast<std::size_t>(got));
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    ::unlink(file_.c_str());
    ::close(fd);
    std::ofstream(file_, std::ios::app) << lines;
  }

 private:
  fs::path file_;
  bool released_ = false;
};

class ZemboDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folders_ = PrivateFolders::create("desktop-" + name);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folders_.root);
  }

  ZemboProcess start(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& changes = {}) {
    keeper_.nudge();
    return ZemboProcess::start(ZEMBO_EXECUTABLE, folders_, arguments, changes);
  }

  fs::path data_dir() const { return folders_.data_dir(); }
  fs::path journal_file() const {
    return data_dir() / "logs" / ("events-" + local_date_text(now_epoch_ms()) + ".jsonl");
  }
  fs::path log_file() const { return data_dir() / "logs" / ("zembo-" + local_date_text(now_epoch_ms()) + ".log"); }
  fs::path guard_socket() const { return folders_.runtime / "com.dunmo.zembo.sock"; }
  // Storage is open: the start is at its activity database or just past it.
  bool wait_storage_open(ZemboProcess& process) {
    return wait_until(
               [&] {
                 const auto log = testing::read_lines(log_file());
                 return (!log.empty() && log.front().ends_with("[INFO] Storage initialized")) || !process.running();
               },
               start_limit) &&
           process.running();
  }

  std::vector<json> journal() const {
    std::vector<json> entries;
    for (const std::string& line : testing::read_lines(journal_file())) entries.push_back(json::parse(line));
    return entries;
  }
  std::vector<std::string> journal_types() const {
    std::vector<std::string> types;
    for (const json& entry : journal()) types.push_back(entry["type"]);
    return types;
  }
  int journal_count(const std::string& type) const {
    const auto types = journal_types();
    return static_cast<int>(std::count(types.begin(), types.end(), type));
  }
  // The program has finished its start-up once "app_started" is journaled
  // and the first window (if any) has been asked for; give the windows a
  // moment on top.
  bool wait_started(ZemboProcess& process, int starts = 1) {
    return wait_until([&] { return journal_count("app_started") >= starts || !process.running(); }, start_limit) &&
           process.running();
  }
  std::optional<ScreenWindow> wait_shown(const std::string& title, std::chrono::milliseconds limit = 30s) {
    return desktop_.wait_for(
        [&](const ScreenWindow& window) {
          return window.viewable && window.instance_name == "zembo" && window.title == title;
        },
        limit);
  }
  bool wait_hidden(const std::string& title, std::chrono::milliseconds limit = 30s) {
    return wait_until([&] { return !desktop_.shown_zembo_window(title).has_value(); }, limit);
  }
  void stop(ZemboProcess& process) {
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait_exit(exit_limit), 0) << process.error_output();
  }
  fs::path screenshot_path(const std::string& name) const {
    return fs::path(ZEMBO_SCREENSHOT_DIR) / ("zembo-" + name + ".png");
  }

  void write_settings(const Settings& settings) {
    fs::create_directories(data_dir());
    std::ofstream(data_dir() / "settings.json") << settings.to_pretty_text() << "\n";
  }
  void write_state(const fs::path& file, const PersistedState& state) {
    fs::create_directories(data_dir());
    std::ofstream(file) << state.to_pretty_text() << "\n";
  }
  json state_file() const { return json::parse(testing::read_file(data_dir() / "state.json")); }

  // Opens the tray icon's menu with a right click and chooses "Exit", its
  // last item; false when the menu never opened.
  bool choose_exit_in_tray_menu(int icon_x, int icon_y, bool screenshot = false) {
    desktop_.click(icon_x, icon_y, 3);
    const auto menu = desktop_.wait_for(
        [](const ScreenWindow& window) {
          return window.viewable && window.instance_name == "zembo" && window.override_redirect && window.height > 100;
        },
        10s);
    if (!menu) return false;
    EXPECT_FALSE(desktop_.shown_zembo_window("Zembo")) << "the right button leaves the panel alone";
    if (screenshot) testing::screenshot(screenshot_path("tray-menu"));
    desktop_.click(menu->x + menu->width / 2, menu->y + menu->height - 14, 1);
    return true;
  }

  PrivateFolders folders_;
  testing::ActivityKeeper keeper_;
  DesktopSession desktop_;
};

TEST_F(ZemboDesktop, FirstStartAtSignInWritesItsFilesAndShowsNoWindow) {
  // Left by a Zembo of another path that wrote no TryExec: written anew.
  fs::create_directories(folders_.autostart_entry().parent_path());
  std::ofstream(folders_.autostart_entry()) << "[Desktop Entry]\nType=Application\nName=Zembo\nExec=/gone/zembo\n";
  ZemboProcess zembo = start({"--autostart"});
  ASSERT_TRUE(wait_started(zembo)) << zembo.error_output();

  EXPECT_EQ(file_names(data_dir()),
            (std::vector<std::string>{"activity.db", "exports/", "logs/", "settings.json", "state.json"}));
  EXPECT_TRUE(file_names(data_dir() / "exports").empty());
  const std::string date = local_date_text(now_epoch_ms());
  EXPECT_EQ(file_names(data_dir() / "logs"),
            (std::vector<std::string>{"events-" + date + ".jsonl", "zembo-" + date + ".log"}));

  const std::string settings = testing::read_file(data_dir() / "settings.json");
  EXPECT_EQ(settings, Settings::defaults().to_pretty_text() + "\n");
  EXPECT_FALSE(settings.ends_with("\n\n"));
  const json state = state_file();
  ASSERT_EQ(state["timers"].size(), 4u);
  for (const char* id : {"blink", "lookaway", "posture", "walk"}) {
    EXPECT_EQ(state["timers"][id]["activeElapsedSecs"], 0.0) << id;
  }

  const std::vector<json> entries = journal();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["type"], "app_started");
  EXPECT_EQ(entries[0]["payload"], json({{"version", "2.1.1"}}));
  const std::vector<std::string> log = testing::read_lines(log_file());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].ends_with(" [INFO] Storage initialized")) << log[0];
  EXPECT_TRUE(log[1].ends_with(" [INFO] Zembo started")) << log[1];

  // The entry is written a step after the start is journaled.
  const std::string executable = fs::canonical(ZEMBO_EXECUTABLE).string();
  const std::string lines = "\nTryExec=" + executable + "\nExec=\"" + executable + "\" --autostart\n";
  EXPECT_TRUE(
      wait_until([&] { return testing::read_file(folders_.autostart_entry()).find(lines) != std::string::npos; }, 10s))
      << testing::read_file(folders_.autostart_entry());

  std::this_thread::sleep_for(2s);
  for (const char* title : {"Zembo", "Zembo Settings", "Zembo Dashboard"}) {
    EXPECT_FALSE(desktop_.shown_zembo_window(title)) << title;
  }
  stop(zembo);
}

TEST_F(ZemboDesktop, TheSwitchesChooseTheFirstWindow) {
  struct Case {
    std::vector<std::string> arguments;
    std::string title;
  };
  const Case cases[] = {
      {{}, "Zembo"},
      {{"--settings"}, "Zembo Settings"},
      {{"--autostart", "--dashboard", "--settings"}, "Zembo Settings"},
      {{"--dashboard"}, "Zembo Dashboard"},
      {{"--dashboard", "--autostart"}, "Zembo Dashboard"},
      {{"--Settings"}, "Zembo"},
      {{"-settings"}, "Zembo"},
      {{"--settings=1"}, "Zembo"},
  };
  const testing::Rectangle area = desktop_.work_area();
  for (const Case& c : cases) {
    const std::string label = ::testing::PrintToString(c.arguments);
    fs::remove_all(data_dir());
    ZemboProcess zembo = start(c.arguments);
    ASSERT_TRUE(wait_started(zembo)) << label << zembo.error_output();
    const auto window = wait_shown(c.title);
    ASSERT_TRUE(window) << label;
    EXPECT_TRUE(wait_until([&] { return desktop_.active_window() == window->id; }, 10s)) << label;
    if (c.title == "Zembo") {
      // Bottom right of the work area, 16 pixels from the right, 80 above the
      // bottom. The panel is placed right after it is shown, so the window
      // manager may map it elsewhere first: wait for the move to arrive.
      auto placed = window;
      const auto in_corner = [&] {
        placed = desktop_.shown_zembo_window(c.title);
        return placed && std::abs(placed->x + placed->width - (area.x + area.width - 16)) <= 2 &&
               std::abs(placed->y + placed->height - (area.y + area.height - 80)) <= 2;
      };
      (void)wait_until(in_corner, 10s);
      ASSERT_TRUE(placed) << label;
      EXPECT_NEAR(placed->x + placed->width, area.x + area.width - 16, 2) << label;
      EXPECT_NEAR(placed->y + placed->height, area.y + area.height - 80, 2) << label;
    } else if (c.title == "Zembo Settings") {
      EXPECT_NEAR(window->x + window->width / 2, area.x + area.width / 2, 40) << label;
      EXPECT_NEAR(window->y + window->height / 2, area.y + area.height / 2, 40) << label;
    }
    for (const char* other : {"Zembo", "Zembo Settings", "Zembo Dashboard"}) {
      if (other != c.title) {
        EXPECT_FALSE(desktop_.shown_zembo_window(other)) << label << " " << other;
      }
    }
    if (c.arguments.empty()) {
      std::this_thread::sleep_for(1500ms);  // the page draws a moment after the window shows
      testing::screenshot(screenshot_path("quick-panel"));
    }
    stop(zembo);
  }
}

TEST_F(ZemboDesktop, ASecondLaunchHandsOverAndTheRunningOneShowsItsWindow) {
  ZemboProcess zembo = start({"--autostart"});
  ASSERT_TRUE(wait_started(zembo)) << zembo.error_output();
  EXPECT_FALSE(desktop_.shown_zembo_window("Zembo"));

  ZemboProcess later = start({});
  EXPECT_EQ(later.wait_exit(exit_limit), 0) << later.error_output();
  EXPECT_TRUE(wait_shown("Zembo"));

  ZemboProcess settings = start({"--autostart", "--settings"});
  EXPECT_EQ(settings.wait_exit(exit_limit), 0) << settings.error_output();
  EXPECT_TRUE(wait_shown("Zembo Settings"));

  EXPECT_EQ(journal_count("app_started"), 1);
  EXPECT_TRUE(zembo.running());
  stop(zembo);
}

TEST_F(ZemboDesktop, ALaterStartWhileZemboIsBusyHandsOver) {
  StalledJournal journal(journal_file());
  ZemboProcess zembo = start({"--autostart"});
  ASSERT_TRUE(wait_storage_open(zembo)) << zembo.error_output();
  ASSERT_TRUE(wait_until([&] { return fs::exists(guard_socket()); }, 10s));

  // The main thread stays held for eight seconds, well past the time a
  // later start waits for its first answer: the later start neither fails
  // nor ends, it waits for the running Zembo to act on its arguments.
  ZemboProcess later = start({"--settings"});
  const std::optional<int> ended_early = later.wait_exit(8s);
  EXPECT_FALSE(ended_early.has_value()) << "ended with " << ended_early.value_or(-1) << ": " << later.error_output();
  EXPECT_FALSE(desktop_.shown_zembo_window("Zembo Settings")) << "the main thread was not held";
  EXPECT_TRUE(zembo.running());

  journal.release();
  EXPECT_EQ(later.wait_exit(start_limit), 0) << later.error_output();
  ASSERT_TRUE(wait_started(zembo)) << zembo.error_output();
  EXPECT_TRUE(wait_shown("Zembo Settings")) << "the handed-over start's window never opened";
  EXPECT_EQ(journal_count("app_started"), 1);
  stop(zembo);
}

TEST_F(ZemboDesktop, TheStartScriptHandsOverToTheRunningZemboAndSaysSo) {
  ZemboProcess zembo = start({"--autostart"});
  ASSERT_TRUE(wait_started(zembo)) << zembo.error_output();
  struct Case {
    std::string label;
    std::map<std::string, std::string> changes;
    std::vector<std::string> arguments;
    std::string title;
  };
  // Without a display the script starts a virtual one of its own; a start
  // there still finds this user's Zembo.
  const Case cases[] = {
      {"without a display", {{"DISPLAY", ""}}, {}, "Zembo"},
      {"on this display", {}, {"--dashboard"}, "Zembo Dashboard"},
  };
  for (const Case& c : cases) {
    // What the script prints goes to the one output the test reads.
    std::vector<std::string> arguments{"-c", "exec \"$0\" \"$@\" 1>&2", ZEMBO_SOURCE_DIR "/scripts/start-zembo.sh",
                                       ZEMBO_EXECUTABLE};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    keeper_.nudge();
    ZemboProcess script = ZemboProcess::start("/bin/bash", folders_, arguments, c.changes);
    EXPECT_EQ(script.wait_exit(start_limit), 0) << c.label << ": " << script.error_output();
    EXPECT_NE(script.error_output().find("Zembo already runs for this user"), std::string::npos)
        << c.label << ": " << script.error_output();
    EXPECT_TRUE(wait_shown(c.title)) << c.label;
  }
  EXPECT_EQ(journal_count("app_started"), 1);
  stop(zembo);
}

TEST_F(ZemboDesktop, TheTrayIconTogglesThePanelAndItsMenuQuits) {
  platform::testing::XEmbedTrayHost tray;
  ASSERT_TRUE(tray.start(0, 0));
  ZemboProcess zembo = start({"--autostart"});
  ASSERT_TRUE(wait_started(zembo)) << zembo.error_output();
  const auto icon = tray.wait_for_icon("zembo-tray", 30s);
  ASSERT_TRUE(icon) << "the status icon never docked";
  const std::string saved_at_start = state_file()["lastSavedAt"];
  const auto [icon_x, icon_y] = *icon;

  desktop_.click(icon_x, icon_y, 1);
  EXPECT_TRUE(wait_shown("Zembo")) << "a left click shows the quick panel";
  desktop_.click(icon_x, icon_y, 1);
  EXPECT_TRUE(wait_hidden("Zembo")) << "a second left click hides it";

  ASSERT_TRUE(choose_exit_in_tray_menu(icon_x, icon_y, true)) << "a right click opens the menu";

  EXPECT_EQ(zembo.wait_exit(exit_limit), 0) << zembo.error_output();
  const std::vector<std::string> types = journal_types();
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.back(), "app_stopped");
  EXPECT_EQ(journal_count("app_stopped"), 1);
  const std::string saved_at_exit = state_file()["lastSavedAt"];
  EXPECT_NE(saved_at_exit, saved_at_start);
  EXPECT_GE(saved_at_exit.substr(0, 19), saved_at_start.substr(0, 19));
  EXPECT_TRUE(wait_until([&] { return tray.docked_count() == 0; }, 10s)) << "the icon leaves the tray";
}

// The panel shown from the docked icon and the settings window handed over
// by a later start, with a tray docked: GTK printed a critical here once
// (the icon's tray window, built twice, thawed its drawing once too often).
// A critical stops the program and fails the test.
TEST_F(ZemboDesktop, ShowingThePanelFromTheTrayPrintsNoCritical) {
  platform::testing::XEmbedTrayHost tray;
  ASSERT_TRUE(tray.start(0, 0));
  ZemboProcess zembo = start({"--autostart"});
  ASSERT_TRUE(wait_started(zembo)) << zembo.error_output();
  const auto icon = tray.wait_for_icon("zembo-tray", 30s);
  ASSERT_TRUE(icon) << "the status icon never docked";
  desktop_.click(icon->first, icon->second, 1);
  EXPECT_TRUE(wait_shown("Zembo")) << "a left click shows the quick panel";

  ZemboProcess settings = start({"--settings"});
  EXPECT_EQ(settings.wait_exit(exit_limit), 0) << settings.error_output();
  EXPECT_TRUE(wait_shown("Zembo Settings"));
  EXPECT_TRUE(zembo.running()) << zembo.error_output();
  stop(zembo);
}

double seconds_recorded_for(const fs::path& database, const std::string& executable) {
  sqlite3* db = nullptr;
  double seconds = -1;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    const char* query =
        "SELECT COALESCE(SUM(segment.duration_secs), 0) FROM activity_segments segment "
        "JOIN activity_sources source ON segment.source_id = source.id WHERE source.executable = ?";
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(statement, 1, executable.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(statement) == SQLITE_ROW) seconds = sqlite3_column_double(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return seconds;
}

TEST_F(ZemboDesktop, AnEndingSignalStopsCleanlyAndKeepsTheTrackedTime) {
  auto window = platform::x11::spawn_test_window();
  ASSERT_TRUE(window) << window.error();
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string label = strsignal(signal_number);
    fs::remove_all(data_dir());
    Settings settings = Settings::defaults();
    settings.activity.consented = true;
    settings.activity.enabled = true;
    write_settings(settings);

    ZemboProcess zembo = start({"--autostart"});
    ASSERT_TRUE(wait_started(zembo)) << label << zembo.error_output();
    desktop_.click_into(window->window);  // the test window, now in front
    ASSERT_TRUE(wait_until([&] { return desktop_.active_window() == window->window; }, 10s)) << label;
    std::this_thread::sleep_for(5s);
    zembo.signal(signal_number);
    EXPECT_EQ(zembo.wait_exit(exit_limit), 0) << label << zembo.error_output();
    EXPECT_EQ(journal_count("app_stopped"), 1) << label;
    EXPECT_EQ(journal_types().back(), "app_stopped") << label;
    EXPECT_GE(seconds_recorded_for(data_dir() / "activity.db", "zembo_probe_test_window"), 2.0) << label;
  }
}

TEST_F(ZemboDesktop, ABreakRunsItsWholeCycleAndGivesTheFocusBack) {
  // Blink is due at 300 active seconds with a 5-second heads-up.
  PersistedState state = PersistedState::defaults();
  state.normalize(Settings::defaults());
  state.timers["blink"].active_elapsed_secs = 290.0;
  write_state(data_dir() / "state.json", state);

  auto window = platform::x11::spawn_test_window();
  ASSERT_TRUE(window) << window.error();
  ZemboProcess zembo = start({"--autostart"});
  ASSERT_TRUE(wait_started(zembo)) << zembo.error_output();
  desktop_.click_into(window->window);
  ASSERT_TRUE(wait_until([&] { return desktop_.active_window() == window->window; }, 10s));

  const auto heads_up = wait_shown("Zembo break heads-up");
  ASSERT_TRUE(heads_up);
  std::this_thread::sleep_for(1s);  // drawn a moment after it shows; the heads-up lasts five seconds
  testing::screenshot(screenshot_path("heads-up"));
  EXPECT_EQ(desktop_.active_window(), window->window) << "the heads-up takes no focus";
  const testing::Rectangle area = desktop_.work_area();
  EXPECT_NEAR(heads_up->x + heads_up->width, area.x + area.width - 16, 2);
  EXPECT_NEAR(heads_up->y + heads_up->height, area.y + area.height - 80, 2);

  const auto overlay = wait_shown("Zembo break");
  ASSERT_TRUE(overlay);
  const testing::Rectangle screen = desktop_.screen_size();
  EXPECT_EQ(overlay->width, screen.width);
  EXPECT_EQ(overlay->height, screen.height);
  EXPECT_TRUE(wait_until([&] { return desktop_.active_window() == overlay->id; }, 10s)) << "the overlay takes focus";
  std::this_thread::sleep_for(1s);
  testing::screenshot(screenshot_path("break-overlay"));
  EXPECT_NE(web_process_maps(zembo.pid()).find("/lib/zembo/web-extensions/libzembo-page-events.so"), std::string::npos)
      << "the pages' web process has the build's page-event module";

  // The overlay's page runs in a web process of its own, which ends with the
  // break.
  EXPECT_EQ(platform::testing::web_processes_of(zembo.pid()).size(), 2u);

  ASSERT_TRUE(wait_until([&] { return journal_count("break_completed") == 1; }, 30s));
  EXPECT_TRUE(wait_hidden("Zembo break"));
  EXPECT_TRUE(wait_until([&] { return desktop_.active_window() == window->window; }, 10s))
      << "the earlier window is active again";
  EXPECT_TRUE(wait_until([&] { return platform::testing::web_processes_of(zembo.pid()).size() == 1; }, 10s))
      << "the overlay's web process outlives its break";

  std::vector<json> breaks;
  for (const json& entry : journal()) {
    if (entry["type"] != "app_started") breaks.push_back(entry);
  }
  ASSERT_EQ(breaks.size(), 4u);
  EXPECT_EQ(breaks[0]["type"], "break_warning");
  EXPECT_EQ(breaks[0]["payload"], json({{"breakId", "blink"}, {"name", "Blink"}}));
  EXPECT_EQ(breaks[1]["type"], "break_started");
  EXPECT_EQ(breaks[1]["payload"], json({{"breakId", "blink"}, {"durationSecs", 5}}));
  EXPECT_EQ(breaks[2]["type"], "breaks_covered");
  EXPECT_EQ(breaks[2]["payload"]["breakId"], "blink");
  EXPECT_EQ(breaks[3]["type"], "break_completed");
  EXPECT_EQ(breaks[3]["payload"], json({{"automatic", false}, {"breakId", "blink"}}));  // its countdown ran out
  stop(zembo);
  // The module confirmed the break's page events: Zembo never fell back to
  // script calls.
  EXPECT_EQ(zembo.error_output().find("page events go as script calls"), std::string::npos) << zembo.error_output();
}

TEST_F(ZemboDesktop, ACorruptFileIsSetAsideAndZemboRuns) {
  struct Case {
    std::string file;
    std::string corrupt_prefix;
  };
  for (const Case& c : {Case{"settings.json", "settings-invalid.corrupt-"}, Case{"state.json", "state.corrupt-"}}) {
    fs::remove_all(data_dir());
    fs::create_directories(data_dir());
    const std::string broken = "{\"schemaVersion\": 3, oops";
    std::ofstream(data_dir() / c.file) << broken;
    // A good previous copy of the state is taken instead of the defaults.
    PersistedState previous = PersistedState::defaults();
    previous.normalize(Settings::defaults());
    previous.timers["walk"].active_elapsed_secs = 123.0;
    if (c.file == "state.json") write_state(data_dir() / "state.prev.json", previous);

    ZemboProcess zembo = start({"--autostart"});
    ASSERT_TRUE(wait_started(zembo)) << c.file << zembo.error_output();
    std::vector<std::string> set_aside;
    for (const std::string& name : file_names(data_dir())) {
      if (name.starts_with(c.corrupt_prefix)) set_aside.push_back(name);
    }
    ASSERT_EQ(set_aside.size(), 1u) << c.file;
    EXPECT_EQ(testing::read_file(data_dir() / set_aside[0]), broken);
    if (c.file == "settings.json") {
      EXPECT_EQ(testing::read_file(data_dir() / "settings.json"), Settings::defaults().to_pretty_text() + "\n");
    } else {
      EXPECT_GE(state_file()["timers"]["walk"]["activeElapsedSecs"].get<double>(), 123.0);
    }
    stop(zembo);
  }
}

TEST_F(ZemboDesktop, AFailedStartEndsWith101AndItsReason) {
  // A data folder that cannot be created: its base is a plain file.
  std::ofstream(folders_.root / "not-a-folder") << "x";
  ZemboProcess no_folder = start({}, {{"LOCALAPPDATA", (folders_.root / "not-a-folder").string()}});
  EXPECT_EQ(no_folder.wait_exit(exit_limit), 101);
  EXPECT_NE(no_folder.error_output().find("Unable to initialize Zembo storage: I/O error: "), std::string::npos)
      << no_folder.error_output();

  // An activity database that is not a database stays as it is.
  fs::create_directories(data_dir());
  const std::string garbage(4096, 'z');
  std::ofstream(data_dir() / "activity.db") << garbage;
  ZemboProcess bad_database = start({});
  EXPECT_EQ(bad_database.wait_exit(exit_limit), 101);
  EXPECT_NE(bad_database.error_output().find("Unable to initialize activity storage: Activity database error: "),
            std::string::npos)
      << bad_database.error_output();
  EXPECT_EQ(testing::read_file(data_dir() / "activity.db"), garbage);
  EXPECT_EQ(journal_count("app_started"), 0);
  EXPECT_FALSE(desktop_.shown_zembo_window("Zembo"));
}

// An X server of the test's own, which it can take away as a logout would.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> texts{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[32] = {};
    const ssize_t got = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    if (got > 0) name_ = ":" + std::string(buffer, static_cast<std::size_t>(got)).substr(0, std::strcspn(buffer, "\n"));
  }
  ~PrivateDisplay() { take_away(); }
  const std::string& name() const { return name_; }
  void take_away() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST_F(ZemboDesktop, LosingTheDisplayStillRunsTheShutdown) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty());
  ZemboProcess zembo = start({"--autostart"}, {{"DISPLAY", display.name()}});
  ASSERT_TRUE(wait_started(zembo)) << zembo.error_output();
  std::this_thread::sleep_for(2s);
  const std::string saved_at_start = state_file()["lastSavedAt"];

  display.take_away();
  EXPECT_EQ(zembo.wait_exit(exit_limit), 0) << zembo.error_output();
  EXPECT_EQ(journal_count("app_stopped"), 1);
  EXPECT_EQ(journal_types().back(), "app_stopped");
  EXPECT_NE(state_file()["lastSavedAt"], saved_at_start);
  EXPECT_TRUE(testing::read_lines(log_file()).back().ends_with(" [INFO] Zembo stopped"));
}

TEST_F(ZemboDesktop, LosingTheDisplayDuringTheStartIsAFailedStart) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty());
  StalledJournal journal(journal_file());
  ZemboProcess zembo = start({}, {{"DISPLAY", display.name()}});
  ASSERT_TRUE(wait_storage_open(zembo)) << zembo.error_output();

  // Taken away while the setup is held; the start goes on and meets the loss.
  display.take_away();
  journal.release();
  EXPECT_EQ(zembo.wait_exit(exit_limit), 101) << zembo.error_output();
  EXPECT_NE(zembo.error_output().find("lost the display during start-up: " + display.name()), std::string::npos)
      << zembo.error_output();
  EXPECT_EQ(journal_types(), std::vector<std::string>{"app_started"}) << "a failed start runs no shutdown";
}

TEST_F(ZemboDesktop, AStartWhileZemboIsEndingBecomesTheNextInstance) {
  // The exit request closes the door to handovers at once...
  ZemboProcess first = start({"--autostart"});
  ASSERT_TRUE(wait_started(first)) << first.error_output();
  ASSERT_TRUE(fs::exists(guard_socket()));
  first.signal(SIGTERM);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(guard_socket()); }, 10s)) << "still taking handovers while ending";
  EXPECT_EQ(first.wait_exit(exit_limit), 0) << first.error_output();

  // ...and a start meeting an instance in that state (played here: it holds
  // the lock but no longer listens) waits for it instead of handing over.
  setenv("XDG_RUNTIME_DIR", folders_.runtime.c_str(), 1);
  bool handed_over = false;
  auto ending = std::make_unique<platform::SingleInstanceGuard>(
      platform::SingleInstanceGuard::HandoverCallback([&](platform::InstanceHandover) { handed_over = true; }));
  const auto claimed = ending->claim("com.dunmo.zembo", {{"zembo"}, "/"}, [](std::function<void()> task) { task(); });
  ASSERT_TRUE(claimed) << claimed.error();
  ASSERT_FALSE(claimed->end_process);
  ending->stop_listening();

  ZemboProcess second = start({"--autostart"});
  const std::optional<int> ended_early = second.wait_exit(4s);
  ASSERT_FALSE(ended_early.has_value()) << "the new start ended with " << *ended_early
                                        << " while the other was ending: " << second.error_output();
  ending.reset();  // the ending process is gone

  ASSERT_TRUE(wait_started(second, 2)) << second.error_output();
  EXPECT_FALSE(handed_over);
  EXPECT_TRUE(fs::exists(guard_socket())) << "the new instance takes later starts";
  stop(second);
}

// The children of a process, as the kernel lists them.
std::vector<pid_t> children_of(pid_t parent) {
  std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; list >> child;) children.push_back(child);
  return children;
}

// The stop at the tray's "Exit" held at its "app_stopped" line, as on a
// disk that hangs: a start through the start script in that moment finds
// nobody taking later starts, waits for the lock, becomes the next Zembo
// with the window it asked for, and the script says nothing of a handover.
TEST_F(ZemboDesktop, AStartDuringASlowExitBecomesTheNextZembo) {
  platform::testing::XEmbedTrayHost tray;
  ASSERT_TRUE(tray.start(0, 0));
  ZemboProcess first = start({"--autostart"});
  ASSERT_TRUE(wait_started(first)) << first.error_output();
  const auto icon = tray.wait_for_icon("zembo-tray", 30s);
  ASSERT_TRUE(icon) << "the status icon never docked";
  fs::remove(journal_file());
  StalledJournal journal(journal_file());
  ASSERT_TRUE(choose_exit_in_tray_menu(icon->first, icon->second)) << "a right click opens the menu";
  EXPECT_TRUE(wait_until([&] { return !fs::exists(guard_socket()); }, 10s)) << "still taking later starts";

  // What the script prints goes to the one output the test reads.
  keeper_.nudge();
  ZemboProcess script =
      ZemboProcess::start("/bin/bash", folders_,
                          {"-c", "exec \"$0\" \"$@\" 1>&2", ZEMBO_SOURCE_DIR "/scripts/start-zembo.sh",
                           ZEMBO_EXECUTABLE, "--settings"});
  const std::optional<int> ended_early = script.wait_exit(3s);
  ASSERT_FALSE(ended_early.has_value()) << "ended with " << *ended_early
                                        << " while the first Zembo was ending: " << script.error_output();
  EXPECT_TRUE(first.running()) << "the stop was not held";

  journal.release();
  EXPECT_EQ(first.wait_exit(exit_limit), 0) << first.error_output();
  EXPECT_TRUE(wait_shown("Zembo Settings")) << "the later start's window never opened: " << script.error_output();
  EXPECT_TRUE(wait_until([&] { return journal_count("app_started") == 1; }, 10s));
  EXPECT_EQ(journal_types().front(), "app_stopped");

  const std::vector<pid_t> zembo = children_of(script.pid());
  ASSERT_EQ(zembo.size(), 1u) << "the script runs the next Zembo itself";
  ::kill(zembo.front(), SIGTERM);
  EXPECT_EQ(script.wait_exit(exit_limit), 0) << script.error_output();
  EXPECT_EQ(script.error_output().find("Zembo already runs for this user"), std::string::npos) << script.error_output();
  EXPECT_EQ(journal_types().back(), "app_stopped");
}

// The later start's arguments received while the first Zembo is held in
// its start, which then fails (its display is taken away): the later start
// becomes the next Zembo, on its own display, with the window it asked for.
TEST_F(ZemboDesktop, AHandoverToAFailingStartBecomesTheNextZembo) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty());
  StalledJournal journal(journal_file());
  ZemboProcess first = start({}, {{"DISPLAY", display.name()}});
  ASSERT_TRUE(wait_storage_open(first)) << first.error_output();
  ASSERT_TRUE(wait_until([&] { return fs::exists(guard_socket()); }, 10s));

  ZemboProcess later = start({"--settings"});
  const std::optional<int> ended_early = later.wait_exit(3s);
  ASSERT_FALSE(ended_early.has_value()) << "ended with " << *ended_early
                                        << " before the first Zembo had acted: " << later.error_output();
  display.take_away();
  journal.release();
  EXPECT_EQ(first.wait_exit(exit_limit), 101) << first.error_output();

  EXPECT_TRUE(wait_shown("Zembo Settings")) << "the later start's window never opened: " << later.error_output();
  EXPECT_TRUE(later.running());
  EXPECT_EQ(journal_count("app_started"), 2);
  stop(later);
}

}  // namespace
}  // namespace zembo::app
