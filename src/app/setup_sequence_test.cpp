// The start-up sequence headless: real storage and activity database in a
// private folder, the shell's recording fakes, a scripted desktop probe and
// ports that only note that a thread would have started.
#include "src/app/setup_sequence.h"

#include "src/app/zembo_lib.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "config/application_config.h"
#include "core/activity/activity_repository.h"
#include "core/time/local_time.h"
#include "src/probes/testing/scripted_desktop_probe.h"
#include "src/shell/testing/fake_app.h"
#include "src/state/zembo_state.h"

namespace zembo::app {
namespace {

namespace fs = std::filesystem;
using shell::testing::FakeApp;

constexpr std::int64_t start_ms = 1'765'000'000'000;  // a fixed moment, so dates are known

// Each test runs set_up_zembo over a temporary root with real files, while windows, tray and
// desktop services are fakes that write into one shared log. steps() gives their calls in order,
// and journal_types() and log_messages() read what storage wrote to disk. Failures are arranged
// after SetUp and before run(), through the fakes, the files or the two failure members.
class SetupSequence : public ::testing::Test {
 public:  // the failure table arranges through it
  // Some tests repeat this within one body, so the root, the app, the probe and both failure
  // members are renewed here. The clock is carried over: a test that advances it must not expect
  // start_ms in a later round.
  void SetUp() override {
    std::string pattern = "/tmp/zembo-setup-XXXXXX";
    // mkdtemp replaces the six X in the string's own buffer, so the pattern has to be writable.
    root_ = mkdtemp(pattern.data());
    // Each base a folder of its own, so the data folder shows which one it follows.
    for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME"}) {
      fs::create_directories(root_ / name);
      // The 1 overwrites an existing value, which also puts LOCALAPPDATA back after a failure case
      // has pointed it at a plain file.
      setenv(name, (root_ / name).c_str(), 1);
    }
    context_.config.default_window_icon = config::draw_window_icon();
    app_ = std::make_unique<FakeApp>(context_);
    probe_ = std::make_shared<platform::testing::ScriptedDesktopProbe>();
    probe_failure_.reset();
    loop_failure_.reset();
    // The shell creates the declared windows, hidden, before the sequence runs.
    for (const config::WindowDeclaration& declaration : config::declared_windows()) {
      ASSERT_TRUE(app_->window_host.build_window(shell::window_options_from(declaration)));
    }
    app_->window_host.scripted_monitors = {{"screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
    // Drops whatever building the windows logged, so the entries begin with the sequence's own
    // first call.
    app_->log->clear();

    ports_.clock = clock_;
    ports_.open_desktop_probe = [this]() -> shell::Result<std::shared_ptr<platform::DesktopProbe>> {
      // Logged before the failure is looked at, so a probe that refuses to open still shows up as
      // the last step.
      app_->log->add("open_desktop_probe");
      if (probe_failure_) return std::unexpected(*probe_failure_);
      return std::shared_ptr<platform::DesktopProbe>(probe_);
    };
    ports_.start_engine_loop = [this](shell::AppHandle&,
                                      std::shared_ptr<platform::DesktopProbe> probe) -> shell::Result<void> {
      // The entry carries the monitor count of this moment; "after 1 monitor start" therefore
      // proves that the monitor was started before the loop.
      app_->log->add("start_engine_loop after " + std::to_string(probe_->monitor_starts()) + " monitor start");
      EXPECT_EQ(probe, probe_);
      if (loop_failure_) return std::unexpected(*loop_failure_);
      return {};
    };
    ports_.on_tray_icon = [](shell::AppHandle&, const shell::TrayIconEvent&) {};
    ports_.on_tray_menu = [](shell::AppHandle&, std::string_view) {};
  }
  void TearDown() override { fs::remove_all(root_); }

  shell::Result<void> run(std::vector<std::string> arguments = {"/usr/bin/zembo"}) {
    return set_up_zembo(*app_, arguments, ports_);
  }

  // Built from root_ and not from the environment, so it stays the same when a case redirects
  // LOCALAPPDATA.
  fs::path data_dir() const { return root_ / "LOCALAPPDATA" / "Zembo"; }
  static std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Sorted, because a directory is listed in no particular order. A folder that does not exist
  // gives an empty list, since the error code keeps the iterator from throwing.
  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Gives the type of each journal line by cutting the text between the quotes after the key,
  // which is 8 characters long with its punctuation. In a line that begins {"type":"app_started"
  // the key is at 1, the value starts at 9 and its closing quote is at 20, so 20 - 1 - 8 = 11
  // characters are taken. No journal file gives an empty list.
  std::vector<std::string> journal_types() const {
    std::vector<std::string> types;
    std::ifstream file(data_dir() / "logs" / ("events-" + local_date_text(start_ms) + ".jsonl"));
    for (std::string line; std::getline(file, line);) {
      const auto at = line.find("\"type\":\"");
      types.push_back(line.substr(at + 8, line.find('"', at + 8) - at - 8));
    }
    return types;
  }
  std::vector<std::string> log_messages() const {
    std::vector<std::string> messages;
    std::ifstream file(data_dir() / "logs" / ("zembo-" + local_date_text(start_ms) + ".log"));
    // Cuts the part before the level: the search finds the space in front of the bracket and the +
    // 1 steps over it, leaving "[INFO] Zembo started". In a line without " [" the position wraps
    // round to 0 and the whole line is kept.
    for (std::string line; std::getline(file, line);) messages.push_back(line.substr(line.find(" [") + 1));
    return messages;
  }
  // The log entries that are not window queries, in order.
  std::vector<std::string> steps() const {
    std::vector<std::string> kept;
    for (const std::string& entry : app_->log->entries()) {
      if (entry.starts_with("outer_size") || entry.starts_with("primary_monitor") || entry.starts_with("monitors") ||
          entry.starts_with("is_visible") || entry.starts_with("set_position")) {
        continue;
      }
      kept.push_back(entry);
    }
    return kept;
  }
  // An activity database holding one session of long ago with this status,
  // whose `refused` statement ("DELETE", "UPDATE") on sessions fails.
  void plant_refusing_session(const std::string& status, const std::string& refused) {
    // Opening through the repository creates the real tables first, so the row and the trigger
    // land in a database the sequence will accept.
    auto repository = ActivityRepository::initialize(data_dir() / "activity.db", start_ms);
    ASSERT_TRUE(repository) << repository.error().display_text();
    auto connection = repository->connect();
    ASSERT_TRUE(connection) << connection.error().display_text();
    ASSERT_TRUE(connection->execute(
        "INSERT INTO activity_sessions (id, local_date, started_at_ms, status) VALUES ('old', '2000-01-01', 0, ?)",
        status));
    // The trigger fires per row, so the planted session must be one the sequence really deletes or
    // updates; on an untouched table the statement would succeed. ABORT makes the statement fail
    // with the text 'refused', which the failure table looks for. The row goes in before the
    // trigger exists.
    ASSERT_TRUE(connection->execute("CREATE TRIGGER refuse BEFORE " + refused +
                                    " ON activity_sessions BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  }
  bool state_registered() const { return app_->registry.try_get<state::ZemboState>() != nullptr; }

  fs::path root_;
  shell::AppContext context_;
  std::unique_ptr<FakeApp> app_;
  std::shared_ptr<FixedWallClock> clock_ = std::make_shared<FixedWallClock>(start_ms);
  std::shared_ptr<platform::testing::ScriptedDesktopProbe> probe_ =
      std::make_shared<platform::testing::ScriptedDesktopProbe>();
  std::optional<std::string> probe_failure_;
  std::optional<std::string> loop_failure_;
  SetupPorts ports_;
};

TEST_F(SetupSequence, RunsEveryStepInOrderAndShowsTheQuickPanel) {
  ASSERT_TRUE(run());

  // The data folder under LOCALAPPDATA, and nothing under the other bases.
  EXPECT_EQ(names_in(data_dir()),
            (std::vector<std::string>{"activity.db", "exports", "logs", "settings.json", "state.json"}));
  for (const char* other : {"XDG_DATA_HOME", "HOME"}) EXPECT_TRUE(names_in(root_ / other).empty()) << other;
  EXPECT_EQ(journal_types(), std::vector<std::string>{"app_started"});
  EXPECT_EQ(log_messages(), (std::vector<std::string>{"[INFO] Storage initialized", "[INFO] Zembo started"}));
  const auto state = app_->registry.try_get<state::ZemboState>();
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->stopping.load());
  EXPECT_EQ(state->now_epoch_ms(), start_ms);
  // The registry must hold the very object the port returned, compared by pointer.
  EXPECT_EQ(app_->registry.try_get<platform::DesktopProbe>(), probe_);

  // The new root has no settings file, so the defaults apply. They have start at sign-in on, which
  // is why set_autostart appears between the tray and the probe.
  EXPECT_EQ(steps(), (std::vector<std::string>{
                         "build_tray zembo-tray",
                         "set_autostart on",
                         "open_desktop_probe",
                         "start_engine_loop after 1 monitor start",
                         "show quick",
                         "focus quick",
                     }));
  EXPECT_EQ(probe_->monitor_starts(), 1);
  // Just a lower bound: the test asks that the external foreground was remembered during the
  // start, not how often.
  EXPECT_GE(probe_->remember_external_foreground_calls(), 1);
}

TEST_F(SetupSequence, TheSwitchesChooseTheFirstWindow) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> window_steps;
  };
  const std::vector<Case> cases = {
      {{"zembo", "--autostart"}, {}},
      {{"zembo", "--dashboard", "--settings"},
       {"center settings", "show settings", "unminimize settings", "focus settings"}},
      {{"zembo", "--autostart", "--dashboard"}, {"show dashboard", "unminimize dashboard", "focus dashboard"}},
      {{"zembo", "--Settings", "-settings", "--settings=1"}, {"show quick", "focus quick"}},
  };
  for (const Case& c : cases) {
    // GoogleTest has already run SetUp before the body and runs TearDown after it. Closing the old
    // round before opening the next keeps the pairs balanced and gives each case an empty data
    // folder.
    TearDown();
    SetUp();
    ASSERT_TRUE(run(c.arguments));
    std::vector<std::string> windows = steps();
    // Erases everything up to and including the engine loop entry, the + 1 taking the entry
    // itself. What remains are the window calls, and with autostart alone there are none.
    windows.erase(windows.begin(), std::find_if(windows.begin(), windows.end(), [](const std::string& step) {
                                     return step.starts_with("start_engine_loop");
                                   }) + 1);
    EXPECT_EQ(windows, c.window_steps) << ::testing::PrintToString(c.arguments);
  }
}

TEST_F(SetupSequence, StartAtSignInIsOnlyEverSwitchedOnAndItsFailureIsIgnored) {
  // Off in the settings: neither created nor removed.
  fs::create_directories(data_dir());
  Settings off = Settings::defaults();
  off.experience.start_with_windows = false;
  // Written before run(), since the sequence takes its settings from storage as its first step.
  std::ofstream(data_dir() / "settings.json") << off.to_pretty_text() << "\n";
  ASSERT_TRUE(run());
  for (const std::string& step : steps()) EXPECT_FALSE(step.starts_with("set_autostart")) << step;

  TearDown();
  SetUp();
  // The settings are back at their defaults in the new root, so the switch is tried and fails
  // once.
  app_->desktop_services.fail_next("set_autostart", "the autostart folder is read-only");
  ASSERT_TRUE(run());
  // Exactly the two usual lines: the failed switch neither stops the start nor leaves a message.
  EXPECT_EQ(log_messages(), (std::vector<std::string>{"[INFO] Storage initialized", "[INFO] Zembo started"}));
}

TEST_F(SetupSequence, AFailedStepStopsTheStartWithItsText) {
  struct Case {
    std::string name;
    std::function<void(SetupSequence&)> arrange;
    std::string text_start;
    bool state_registered;
    std::string last_step;  // the last step of the log, empty for none
  };
  // The cases follow the order of the sequence. Up to the activity engine no state is registered
  // and no fake has been called; from the tray on the state is there, and the last log entry shows
  // how far the start came.
  const std::vector<Case> cases = {
      {"storage",
       [](SetupSequence& t) {
         // A plain file where the base folder should be: no data folder can be created below it,
         // so storage itself fails.
         std::ofstream(t.root_ / "plain-file") << "x";
         setenv("LOCALAPPDATA", (t.root_ / "plain-file").c_str(), 1);
       },
       "Unable to initialize Zembo storage: I/O error: ", false, ""},
      {"activity database",
       [](SetupSequence& t) {
         // The folder is made by hand because storage has not run yet. 4096 letters are no SQLite
         // database, and storage does not mind the file, so the failure comes from the second
         // step.
         fs::create_directories(t.data_dir());
         std::ofstream(t.data_dir() / "activity.db") << std::string(4096, 'z');
       },
       "Unable to initialize activity storage: Activity database error: ", false, ""},
      // A finished session past the retention period is pruned...
      {"prune", [](SetupSequence& t) { t.plant_refusing_session("complete", "DELETE"); },
       "Unable to prune activity storage: Activity database error: refused", false, ""},
      // ...one left active on another day is closed as partial by the engine.
      {"activity engine", [](SetupSequence& t) { t.plant_refusing_session("active", "UPDATE"); },
       "Unable to initialize activity tracking: Activity database error: refused", false, ""},
      {"tray", [](SetupSequence& t) { t.app_->tray_failure = "no notification area"; }, "no notification area", true,
       "build_tray zembo-tray"},
      {"probe", [](SetupSequence& t) { t.probe_failure_ = "cannot open display"; }, "cannot open display", true,
       "open_desktop_probe"},
      {"foreground monitor",
       [](SetupSequence& t) {
         // The monitor writes no log entry of its own, so the last step is still the opening of
         // the probe; the error text is what tells this case from the one before.
         t.probe_->set_monitor_start_error("failed to spawn thread: Resource temporarily unavailable");
       },
       "failed to spawn thread: Resource temporarily unavailable", true, "open_desktop_probe"},
      {"engine loop", [](SetupSequence& t) { t.loop_failure_ = "failed to spawn thread: no memory"; },
       "failed to spawn thread: no memory", true, "start_engine_loop after 1 monitor start"},
      {"first window", [](SetupSequence& t) { t.app_->window_host.remove_window("quick"); },
       "Quick panel window is unavailable", true, "start_engine_loop after 1 monitor start"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    c.arrange(*this);
    auto result = run();
    ASSERT_FALSE(result) << c.name;
    // Compared by its beginning, because some texts end in details from the system or the
    // database.
    EXPECT_TRUE(result.error().starts_with(c.text_start)) << c.name << ": " << result.error();
    EXPECT_EQ(state_registered(), c.state_registered) << c.name;
    const std::vector<std::string> done = steps();
    EXPECT_EQ(done.empty() ? "" : done.back(), c.last_step) << c.name;
    // The failure text goes to neither the journal nor the log.
    for (const std::string& message : log_messages()) EXPECT_EQ(message.find(result.error()), std::string::npos);
    // app_started is journaled just before the state is registered, so the two are either both
    // there or both missing.
    EXPECT_EQ(journal_types().size(), c.state_registered ? 1u : 0u) << c.name;
  }
}

TEST_F(SetupSequence, TheExitEventsRunTheShutdownOnceWhenTheStateIsThere) {
  // A start that stopped before the state existed: its files stay as they are.
  fs::create_directories(data_dir());
  std::ofstream(data_dir() / "activity.db") << std::string(4096, 'z');
  ASSERT_FALSE(run());
  const std::string state_file = read_file(data_dir() / "state.json");
  // Without this check, a missing file would read as empty both times and the comparison below
  // would hold for nothing.
  ASSERT_FALSE(state_file.empty());
  zembo_lib::handle_run_event(*app_, {shell::RunEvent::Kind::exit_requested, 0});
  zembo_lib::handle_run_event(*app_, {shell::RunEvent::Kind::exit, 0});
  EXPECT_EQ(read_file(data_dir() / "state.json"), state_file);
  EXPECT_TRUE(journal_types().empty());
  EXPECT_EQ(log_messages(), std::vector<std::string>{"[INFO] Storage initialized"});

  TearDown();
  SetUp();
  ASSERT_TRUE(run({"zembo", "--autostart"}));
  // The ready event must not begin the shutdown; the flag is still down after it.
  zembo_lib::handle_run_event(*app_, {shell::RunEvent::Kind::ready, 0});
  EXPECT_FALSE(app_->registry.try_get<state::ZemboState>()->stopping.load());
  // Five seconds on is still the same local day, so the journal and log readers, which name their
  // files after start_ms, find the shutdown's lines too.
  clock_->advance(5000);
  zembo_lib::handle_run_event(*app_, {shell::RunEvent::Kind::exit_requested, 0});
  zembo_lib::handle_run_event(*app_, {shell::RunEvent::Kind::exit, 0});
  EXPECT_TRUE(app_->registry.try_get<state::ZemboState>()->stopping.load());
  // Two exit events were handled, yet app_stopped stands there once: the second finds the shutdown
  // already done.
  EXPECT_EQ(journal_types(), (std::vector<std::string>{"app_started", "app_stopped"}));
  EXPECT_EQ(log_messages().back(), "[INFO] Zembo stopped");
  EXPECT_EQ(app_->desktop_services.exit_codes, std::vector<int>{}) << "the exit is the shell's, never held up";
}

// The sequence is not run here. Handling a later start needs no registered state in this test,
// just the windows built in SetUp.
TEST_F(SetupSequence, ALaterStartOpensTheWindowItsSwitchesAskFor) {
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;
  };
  const Case cases[] = {
      {{"zembo"}, "quick"},
      {{"zembo", "--autostart"}, "quick"},
      {{"zembo", "--dashboard", "--settings"}, "settings"},
      {{"zembo", "--autostart", "--dashboard"}, "dashboard"},
      {{"zembo", "--SETTINGS"}, "quick"},
  };
  for (const Case& c : cases) {
    // The window shown for the previous case would otherwise still be visible and spoil the next
    // comparison.
    for (const char* label : {"quick", "settings", "dashboard"}) (void)app_->window_host.hide(label);
    zembo_lib::handle_second_instance(*app_, c.arguments, "/somewhere");
    for (const char* label : {"quick", "settings", "dashboard"}) {
      // All three windows are checked, so a case also fails when a second window opens beside the
      // expected one.
      EXPECT_EQ(app_->window_host.window(label)->visible, label == c.shown)
          << ::testing::PrintToString(c.arguments) << " " << label;
    }
  }
  // A window that is missing is dropped without a word: no other window
  // stands in for it.
  for (const char* label : {"quick", "dashboard"}) (void)app_->window_host.hide(label);
  app_->window_host.remove_window("settings");
  zembo_lib::handle_second_instance(*app_, {"zembo", "--settings"}, "/");
  for (const char* label : {"quick", "dashboard"}) EXPECT_FALSE(app_->window_host.window(label)->visible) << label;
}

}  // namespace
}  // namespace zembo::app
