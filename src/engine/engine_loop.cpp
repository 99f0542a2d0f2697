#include "src/engine/engine_loop.h"

#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "src/app_windows/break_windows.h"
#include "src/app_windows/desktop_probe_access.h"
#include "src/engine/activity_step.h"
#include "src/engine/batch_application.h"
#include "src/shell/exception_text.h"
#include "src/state/persist_runtime.h"

namespace zembo::engine {
namespace {

using state::ZemboState;
using Instant = std::chrono::steady_clock::time_point;

constexpr std::int64_t tracking_state_interval_secs = 5;
constexpr std::int64_t save_interval_secs = 15;

double seconds_between(Instant earlier, Instant later) {
  if (later <= earlier) return 0.0;
  const auto span = later - earlier;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(span);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(span - whole);
  return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1'000'000'000.0;
}

std::int64_t whole_seconds_between(Instant earlier, Instant later) {
  if (later <= earlier) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(later - earlier).count();
}

// Ends the pass for the stop's wait however the pass ends.
class PassUnderWay {
 public:
  explicit PassUnderWay(state::PassGate& gate) : gate_(gate) {}
  ~PassUnderWay() { gate_.end_pass(); }
  PassUnderWay(const PassUnderWay&) = delete;
  PassUnderWay& operator=(const PassUnderWay&) = delete;

 private:
  state::PassGate& gate_;
};

// A heads-up or overlay left on screen with no warning or break behind it
// (a batch that failed half-way, a scheduler lock that became poisoned)
// would stay there for good; each pass takes such windows down and gives
// the focus back. While a heads-up shows, the overlays of its break are
// prepared, though not in the step that put it up: building them then would
// hold back the heads-up's own first frame, and the next pass comes a second
// later. Overlays prepared for a warning that ended without its break go.
// Main thread, after the queued batches are applied.
void settle_break_windows(shell::AppHandle& app, ZemboState& state, bool may_prepare) {
  if (!state.batches.empty()) return;  // a newer batch will settle the windows
  bool has_warning = false;
  bool has_break = false;
  {
    auto scheduler = state.scheduler_lock.lock();
    if (scheduler) {
      has_warning = (*scheduler)->warning().has_value();
      has_break = (*scheduler)->active_break().has_value();
    }
  }
  if (!has_warning && app_windows::warning_visible(app)) app_windows::close_warning(app);
  if (!has_break && app_windows::overlays_visible(app)) {
    app_windows::close_overlays(app);
    std::optional<platform::FocusRestoreTarget> target;
    if (auto stored = state.focus_restore.lock()) target = std::exchange(**stored, std::nullopt);
    if (target) {
      if (auto probe = app_windows::desktop_probe(app)) (void)probe->restore_focus(*target);
    }
  } else if (has_warning && !has_break && may_prepare) {
    (void)app_windows::prepare_overlays(app);  // the break builds what is still missing
  } else if (!has_warning && !has_break && app_windows::overlays_built(app)) {
    app_windows::close_overlays(app);
  }
}

// Each part on its own, so a part that fails neither skips the others nor
// reaches the event loop.
void main_thread_step(shell::AppHandle& app, ZemboState& state, bool pass_had_events) {
  if (state.stopping.load()) return;
  apply_pending_batches(app, state);
  if (!pass_had_events) run_logging_failures(state, [&] { emit_state(app, state); });
  run_logging_failures(state, [&] { settle_break_windows(app, state, !pass_had_events); });
}

// Inside a catch block only.
void log_pass_failure(ZemboState& state) noexcept {
  try {
    (void)state.storage.app_log("ERROR", std::string(pass_failure_prefix) + shell::current_exception_text());
  } catch (...) {  // NOLINT(bugprone-empty-catch): the log is the last place to tell
  }
}

}  // namespace

PassOutcome engine_pass(shell::AppHandle& app, ZemboState& state, const EnginePorts& ports, EngineTimers& timers) {
  if (!state.passes.begin_pass(state.stopping)) return PassOutcome::stopped;
  PassUnderWay under_way(state.passes);

  const Instant instant = ports.monotonic->now();
  const double elapsed_secs = seconds_between(timers.previous_pass, instant);
  // Taken at once, so a pass that fails part-way has still used up its
  // seconds and the next pass does not count them again.
  timers.previous_pass = instant;
  const std::uint64_t idle_secs = ports.probe ? ports.probe->system_idle_seconds() : 0;
  const std::int64_t now = state.now_epoch_ms();

  bool had_events = false;
  bool scheduler_poisoned = false;
  {
    auto scheduler = state.scheduler_lock.lock();
    if (scheduler) {
      std::vector<EngineEvent> events = (*scheduler)->tick(now, elapsed_secs, idle_secs);
      had_events = !events.empty();
      // Queued while the lock is held, so no command's batch can overtake it.
      if (had_events) state.batches.push(state::BatchOrigin::engine_loop, std::move(events));
    } else {
      scheduler_poisoned = true;
    }
  }
  if (scheduler_poisoned && !timers.scheduler_poison_reported) {
    timers.scheduler_poison_reported = true;
    (void)state.storage.app_log("ERROR", "Scheduler event failed: " + std::string(state::poisoned_lock_text));
  }
  (void)app.post_to_main_thread([&app, &state, had_events] { main_thread_step(app, state, had_events); });

  bool break_running = false;
  if (auto scheduler = state.scheduler_lock.lock()) break_running = (*scheduler)->active_break().has_value();

  bool activity_ticked = false;
  if (ports.probe) {
    activity_ticked = run_activity_step(
        app, state, *ports.probe,
        {.now_epoch_ms = now, .elapsed_secs = elapsed_secs, .idle_secs = idle_secs, .break_running = break_running});
  }
  if (activity_ticked &&
      whole_seconds_between(timers.tracking_state_sent, ports.monotonic->now()) >= tracking_state_interval_secs) {
    emit_activity_state(app, state);
    timers.tracking_state_sent = ports.monotonic->now();
  }
  if (whole_seconds_between(timers.runtime_saved, ports.monotonic->now()) >= save_interval_secs) {
    (void)state::persist_runtime(state);
    if (auto engine = state.activity_lock.lock()) (void)(*engine)->flush(now);
    timers.runtime_saved = ports.monotonic->now();
  }
  return PassOutcome::ran;
}

void engine_loop(shell::AppHandle& app, const EnginePorts& ports) {
  EngineTimers timers = EngineTimers::starting_at(ports.monotonic->now());
  for (;;) {
    ports.wait_before_pass();
    std::shared_ptr<ZemboState> state = app.state().try_get<ZemboState>();
    if (!state) continue;
    try {
      if (engine_pass(app, *state, ports, timers) == PassOutcome::stopped) return;
    } catch (...) {
      // A detached thread must not let anything escape (that would end the
      // process). The guard the failure unwound through has poisoned its
      // lock, and later passes skip what it guards.
      log_pass_failure(*state);
    }
  }
}

shell::Result<void> start_scheduler(shell::AppHandle& app, EnginePorts ports) {
  try {
    std::thread([&app, ports = std::move(ports)] { engine_loop(app, ports); }).detach();
  } catch (const std::system_error& error) {
    return std::unexpected("failed to spawn thread: " + std::string(error.what()));
  }
  return {};
}

}  // namespace zembo::engine
