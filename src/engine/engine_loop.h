#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "core/time/wall_clock.h"
#include "src/probes/desktop_probe.h"
#include "src/shell/app_handle.h"
#include "src/shell/result.h"
#include "src/state/zembo_state.h"

namespace zembo::engine {

// The clock that elapsed time and the 5- and 15-second steps are measured
// on; a change of the wall clock never moves it.
class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
};

class SteadyMonotonicClock final : public MonotonicClock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
};

// What the loop reads the world through; start-up passes the real ones,
// tests fakes. All must stay alive for the life of the loop.
struct EnginePorts {
  std::shared_ptr<platform::DesktopProbe> probe;
  // Now in epoch ms is `state.clock`; this one serves elapsed time and timers.
  std::shared_ptr<const MonotonicClock> monotonic = std::make_shared<SteadyMonotonicClock>();
  // The wait before every pass; one second in the program.
  std::function<void()> wait_before_pass = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
};

// The three instants the loop keeps on the monotonic clock.
struct EngineTimers {
  std::chrono::steady_clock::time_point previous_pass;
  std::chrono::steady_clock::time_point tracking_state_sent;
  std::chrono::steady_clock::time_point runtime_saved;
  // The poisoned scheduler lock has been dealt with (windows closed, logged).
  bool scheduler_poison_reported = false;

  static EngineTimers starting_at(std::chrono::steady_clock::time_point start) { return {start, start, start, false}; }
};

enum class PassOutcome { ran, stopped };

inline constexpr std::string_view pass_failure_prefix = "Engine pass failed: ";

// One pass, without the wait before it. Engine thread (tests call it
// directly). In order: begins the pass unless `stopping` is set (then
// `stopped`); elapsed seconds from the monotonic clock; idle seconds; one
// now for the whole pass; the tick under the scheduler lock, its batch
// queued before the lock is released; posts to the main thread the
// application of queued batches ("state_changed" alone when the tick gave
// none) and the settling of the break windows (a heads-up or overlays that
// no current warning or break stands behind are closed, the overlays of a
// warned break prepared); the break check; the activity step; every 5
// whole seconds after a good activity tick `emit_activity_state`; every 15
// whole seconds (also after a failed activity tick) `persist_runtime` and
// the activity flush. A poisoned scheduler lock is logged once as ERROR
// "Scheduler event failed: " with the poisoned-lock text. Never waits for
// the main thread; holds one lock at a time.
PassOutcome engine_pass(shell::AppHandle& app, state::ZemboState& state, const EnginePorts& ports,
                        EngineTimers& timers);

// The loop: wait, look up ZemboState in the registry, pass; until a pass
// finds `stopping`. An exception escaping a pass (one in the activity step
// is that step's failed tick and does not escape) ends that pass, is logged
// as ERROR `pass_failure_prefix` followed by its text (the lock it unwound
// through is poisoned by its guard) and the loop goes on.
void engine_loop(shell::AppHandle& app, const EnginePorts& ports);

// Starts `engine_loop` on a detached thread; fails with "failed to spawn
// thread: " followed by the system's text. `app` must outlive the process's
// threads (the program's handle does).
shell::Result<void> start_scheduler(shell::AppHandle& app, EnginePorts ports);

}  // namespace zembo::engine
