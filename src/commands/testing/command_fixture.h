#pragma once

// A running shell without a display: the recording FakeApp around the real
// core (storage, scheduler, activity store and engine) in a private data
// folder, a fixed clock at 2026-03-10 10:00 UTC, and helpers that call the
// page commands as the bridge does and wait for their answers.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/activity_engine/activity_engine.h"
#include "core/protect/scratch_folder_for_tests.h"
#include "core/scheduler/scheduler.h"
#include "core/storage/storage.h"
#include "core/time/local_time.h"
#include "src/commands/page_commands.h"
#include "src/shell/testing/fake_app.h"
#include "src/state/zembo_state.h"

namespace zembo::commands::testing {

inline constexpr std::int64_t kStartMs = 1773136800000;  // 2026-03-10 10:00:00 UTC

// The FakeApp, whose page events can be made to throw, to stand for a
// failure nobody planned for.
class FixtureApp : public shell::testing::FakeApp {
 public:
  shell::PageBus& pages() override {
    if (throw_on_emit) return throwing_;
    return page_bus;
  }
  bool throw_on_emit = false;

 private:
  class ThrowingPageBus : public shell::PageBus {
   public:
    shell::Result<void> emit(std::string_view event, std::string) override {
      throw std::runtime_error("cannot send " + std::string(event));
    }
  } throwing_;
};

class CommandHarness {
 public:
  CommandHarness() : config_home_(folder_.path() / "config") {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    paths_ = AppPaths::within(folder_.path() / "Zembo");
    std::filesystem::create_directories(paths_.logs_dir);
    std::filesystem::create_directories(paths_.exports_dir);
  }

  // Builds the state from `settings` and registers it, as start-up does.
  void start(Settings settings = Settings::defaults()) {
    Storage storage(paths_, clock_);
    ASSERT_TRUE(storage.save_settings(settings)) << "settings";
    PersistedState runtime;
    Scheduler scheduler(settings, runtime, *clock_);
    ASSERT_TRUE(storage.save_state(scheduler.state())) << "state";
    auto repository = ActivityRepository::initialize(paths_.activity_db, clock_->now_epoch_ms());
    ASSERT_TRUE(repository) << repository.error().display_text();
    auto engine = ActivityEngine::create(*repository, settings.activity, clock_->now_epoch_ms(),
                                         local_date_text(clock_->now_epoch_ms()));
    ASSERT_TRUE(engine) << engine.error().display_text();
    state_ = std::make_shared<state::ZemboState>(clock_, std::move(storage), std::move(scheduler), std::move(*engine));
    app_.state().manage(state_);
  }

  // The answer as the page gets it: at once, or once the command worker and
  // the main thread (this thread) have done their parts.
  shell::CommandAnswer call(const std::string& name, const std::string& args_json = "{}") {
    std::optional<shell::CommandOutcome> outcome = handle_page_command(app_, {name, args_json, "settings"});
    if (!outcome) return std::unexpected("<not handled>");
    if (auto* answer = std::get_if<shell::CommandAnswer>(&*outcome)) return *answer;
    return wait(std::get<shell::DeferredAnswer>(*outcome));
  }

  shell::CommandAnswer wait(const shell::DeferredAnswer& deferred) {
    auto promise = std::make_shared<std::promise<shell::CommandAnswer>>();
    auto future = promise->get_future();
    deferred.when_complete([promise](shell::CommandAnswer answer) { promise->set_value(std::move(answer)); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      app_.run_posted();
      if (std::chrono::steady_clock::now() > give_up) return std::unexpected("<no answer>");
    }
    app_.run_posted();
    return future.get();
  }

  // Lets the command worker and the main thread finish what tray items queued.
  void settle() { (void)call("get_current_session"); }

  // The journal's lines of today, and their "type" fields.
  std::vector<std::string> journal_lines() const {
    const auto file = paths_.logs_dir / ("events-" + local_date_text(clock_->now_epoch_ms()) + ".jsonl");
    std::vector<std::string> lines;
    std::string text = zembo::testing::read_file_bytes(file);
    for (std::size_t start = 0; start < text.size();) {
      const auto end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }
  std::vector<std::string> journal_kinds() const {
    std::vector<std::string> kinds;
    for (const auto& line : journal_lines()) {
      const auto at = line.find("\"type\":\"");
      if (at == std::string::npos) continue;
      const auto begin = at + 8;
      kinds.push_back(line.substr(begin, line.find('"', begin) - begin));
    }
    return kinds;
  }
  std::string log_text() const {
    return zembo::testing::read_file_bytes(paths_.logs_dir /
                                           ("zembo-" + local_date_text(clock_->now_epoch_ms()) + ".log"));
  }
  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& event : app_.page_bus.events()) names.push_back(event.name);
    return names;
  }
  std::string file(const std::filesystem::path& path) const { return zembo::testing::read_file_bytes(path); }

  // One observation of a program for the activity engine, as the engine loop makes it.
  void observe(const std::string& executable, double seconds = 1.0) {
    auto engine = state_->activity_lock.lock();
    ASSERT_TRUE(engine);
    clock_->advance(static_cast<std::int64_t>(seconds * 1000));
    ActivityTick tick;
    tick.local_date = local_date_text(clock_->now_epoch_ms());
    tick.source =
        ActivitySourceInput{executable, executable, std::nullopt, std::nullopt, ActivitySourceKind::application};
    tick.now_epoch_ms = clock_->now_epoch_ms();
    tick.elapsed_secs = seconds;
    auto ticked = (*engine)->tick(tick);
    ASSERT_TRUE(ticked) << ticked.error().display_text();
  }

  // The first column of the first row as text ("" without a row, "NULL" for null).
  template <class... Values>
  std::string scalar(const std::string& sql, const Values&... values) {
    auto connection = state_->activity_lock.lock().value()->repository().connect();
    EXPECT_TRUE(connection);
    if (!connection) return "<error>";
    auto statement = connection->prepare(sql);
    EXPECT_TRUE(statement) << sql;
    if (!statement || !statement->bind_all(values...)) return "<error>";
    auto row = statement->step();
    if (!row || !*row) return "";
    return statement->is_null(0) ? "NULL" : statement->text_at(0);
  }
  template <class... Values>
  void sql(const std::string& text, const Values&... values) {
    auto repository = state_->activity_lock.lock().value()->repository();
    auto connection = repository.connect();
    ASSERT_TRUE(connection);
    auto done = connection->execute(text, values...);
    ASSERT_TRUE(done) << text << ": " << done.error().display_text();
  }

  // Settings with tracking consented and on.
  static Settings tracking_settings() {
    Settings settings = Settings::defaults();
    settings.activity.consented = true;
    settings.activity.enabled = true;
    return settings;
  }

  zembo::testing::ScratchFolder folder_;
  zembo::testing::ScopedConfigHome config_home_;
  AppPaths paths_;
  std::shared_ptr<FixedWallClock> clock_ = std::make_shared<FixedWallClock>(kStartMs);
  FixtureApp app_;
  std::shared_ptr<state::ZemboState> state_;
};

class CommandFixture : public ::testing::Test, public CommandHarness {};

}  // namespace zembo::commands::testing
