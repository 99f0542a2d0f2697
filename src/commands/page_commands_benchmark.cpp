// How long page commands hold the main thread while the heavy ones run: a
// 90-day dashboard, a CSV export and a history deletion on the heavy sample
// history, issued together through the real handler, while the page keeps
// asking for the state every 10 ms. The main thread is this thread; it runs
// the handler and everything posted to it, and each of those is timed.
//
//   zembo_commands_benchmark [days]   (default 90)
//
// Prints the longest main-thread step, when each answer came, and for
// comparison how long the same store work takes when called directly.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/activity/activity_sample_data.h"
#include "core/activity_engine/activity_engine.h"
#include "core/scheduler/scheduler.h"
#include "core/storage/storage.h"
#include "core/time/local_time.h"
#include "src/commands/dashboard_commands.h"
#include "src/commands/page_commands.h"
#include "src/shell/testing/fake_app.h"
#include "src/state/zembo_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using zembo::shell::CommandAnswer;
using zembo::shell::CommandOutcome;
using zembo::shell::DeferredAnswer;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::filesystem::path scratch_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zembo-commands-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

struct Pending {
  std::string name;
  Clock::time_point sent;
  std::shared_ptr<std::optional<CommandAnswer>> answer = std::make_shared<std::optional<CommandAnswer>>();
  double answered_after_ms = -1;
};

std::string text_of(const std::optional<CommandAnswer>& answer) {
  if (!answer) return "<no answer>";
  return *answer ? **answer : "error: " + answer->error();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zembo;
  const int days = argc > 1 ? std::atoi(argv[1]) : 90;
  const std::filesystem::path folder = scratch_folder();
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  const AppPaths paths = AppPaths::within(folder / "Zembo");
  std::filesystem::create_directories(paths.logs_dir);
  std::filesystem::create_directories(paths.exports_dir);

  auto clock = std::make_shared<SystemWallClock>();
  const std::int64_t now = clock->now_epoch_ms();
  auto repository = ActivityRepository::initialize(paths.activity_db, now);
  if (!repository) return std::fprintf(stderr, "%s\n", repository.error().display_text().c_str()), 1;
  SampleHistoryShape shape;
  shape.days = days;
  const auto written_start = Clock::now();
  auto size = write_sample_history(*repository, shape, now);
  if (!size) return std::fprintf(stderr, "%s\n", size.error().display_text().c_str()), 1;
  std::printf("sample history: %lld sessions, %lld segments, %lld sources (written in %.0f ms)\n",
              static_cast<long long>(size->sessions), static_cast<long long>(size->segments),
              static_cast<long long>(size->sources), ms_since(written_start));

  Settings settings = Settings::defaults();
  settings.activity.consented = true;
  settings.activity.enabled = true;
  Storage storage(paths, clock);
  (void)storage.save_settings(settings);
  Scheduler scheduler(settings, PersistedState::defaults_at(now), *clock);
  auto engine = ActivityEngine::create(*repository, settings.activity, now, local_date_text(now));
  if (!engine) return std::fprintf(stderr, "%s\n", engine.error().display_text().c_str()), 1;
  auto state = std::make_shared<state::ZemboState>(clock, std::move(storage), std::move(scheduler), std::move(*engine));
  shell::testing::FakeApp app;
  app.registry.manage(state);

  // What the same work costs when it runs where it is called.
  auto direct = Clock::now();
  (void)commands::query_activity_dashboard(*state, 90);
  const double direct_dashboard = ms_since(direct);
  direct = Clock::now();
  auto direct_export = commands::write_activity_export(*state, "csv");
  const double direct_export_ms = ms_since(direct);
  if (direct_export) std::filesystem::remove(*direct_export);
  std::printf("called directly: dashboard of 90 days %.1f ms, CSV export %.1f ms\n", direct_dashboard,
              direct_export_ms);

  std::vector<double> main_steps;  // every handler call and posted task on the main thread
  auto timed_call = [&](const std::string& name, const std::string& args) {
    const auto start = Clock::now();
    std::optional<CommandOutcome> outcome = commands::handle_page_command(app, {name, args, "dashboard"});
    main_steps.push_back(ms_since(start));
    Pending pending{name, start};
    if (auto* answer = std::get_if<CommandAnswer>(&*outcome)) {
      *pending.answer = *answer;
    } else {
      // As the bridge does: the answer is handed over on the main thread.
      std::get<DeferredAnswer>(*outcome).when_complete([slot = pending.answer, &app](CommandAnswer later) {
        app.post_to_main_thread([slot, later] { *slot = later; });
      });
    }
    return pending;
  };

  const auto run_start = Clock::now();
  std::vector<Pending> heavy;
  heavy.push_back(timed_call("query_activity_dashboard", R"({"days":90})"));
  heavy.push_back(timed_call("export_activity", R"({"format":"csv"})"));
  heavy.push_back(timed_call("delete_activity_history", "{}"));
  // A scheduler command applies its batch (and saves state.json) on the main
  // thread by design; its cost is shown on its own.
  Pending resumed = timed_call("resume", "{}");
  const double resume_ms = main_steps.back();
  int state_calls = 0;
  double longest_state_call = 0;
  auto last_state_call = Clock::now();
  for (;;) {
    // The main thread's turn: what was posted to it, timed as one step (at
    // most the longest task). FakeApp's queue stands for the event loop's.
    {
      const auto start = Clock::now();
      if (app.run_posted() > 0) main_steps.push_back(ms_since(start));
    }
    for (Pending& pending : heavy) {
      if (pending.answered_after_ms < 0 && pending.answer->has_value())
        pending.answered_after_ms = ms_since(pending.sent);
    }
    if (std::all_of(heavy.begin(), heavy.end(), [](const Pending& p) { return p.answered_after_ms >= 0; })) break;
    if (ms_since(last_state_call) >= 10) {
      last_state_call = Clock::now();
      Pending page = timed_call("get_state", "{}");
      longest_state_call = std::max(longest_state_call, main_steps.back());
      ++state_calls;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double total = ms_since(run_start);

  std::printf("together, through the handler (%.0f ms in all):\n", total);
  for (const Pending& pending : heavy) {
    std::printf("  %-26s answered after %8.1f ms: %s\n", pending.name.c_str(), pending.answered_after_ms,
                text_of(*pending.answer).substr(0, 60).c_str());
  }
  std::printf("  %-26s on the main thread for %8.3f ms: %s\n", "resume", resume_ms, text_of(*resumed.answer).c_str());
  std::sort(main_steps.begin(), main_steps.end());
  std::printf("main thread: %zu steps, longest %.3f ms, 99th percentile %.3f ms; %d get_state calls, longest %.3f ms\n",
              main_steps.size(), main_steps.back(), main_steps[main_steps.size() * 99 / 100], state_calls,
              longest_state_call);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return main_steps.back() <= 20.0 ? 0 : 3;
}
