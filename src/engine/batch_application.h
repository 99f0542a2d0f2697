#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scheduler/engine_event.h"
#include "core/scheduler/scheduler.h"
#include "src/shell/app_handle.h"
#include "src/shell/exception_text.h"
#include "src/state/zembo_state.h"

namespace zembo::engine {

// Turning scheduler batches into their effects: journal lines, the heads-up
// and overlay windows, countdown restarts, focus given back, page events,
// the saved runtime state and a fresh "state_changed".
//
// Ordering: every batch is applied on the main thread in the order the
// scheduler produced it. A batch gets its place in `state.batches` while the
// scheduler lock that produced it is still held; the main thread then drains
// the queue in order. Page commands and tray items therefore change the
// scheduler through `apply_scheduler_operation` (or `perform_pause`), never
// by locking the scheduler and calling `process_events` themselves.

// A scheduler change made by a command: given the scheduler (locked) and the
// now of the call, answers its events or the text for the page.
using SchedulerOperation =
    std::function<std::expected<std::vector<EngineEvent>, std::string>(Scheduler&, std::int64_t now_epoch_ms)>;

// What `apply_scheduler_operation` answers anywhere but on the main thread,
// where nobody could tell whether the batch was applied.
inline constexpr std::string_view off_main_thread_text = "scheduler changes are made on the main thread only";

// Main thread only (elsewhere it answers `off_main_thread_text` and changes
// nothing). Takes the scheduler lock (poisoned: the poisoned-lock text),
// runs `operation`, queues its batch (an empty batch too) before releasing
// the lock, then drains every queued batch in order and answers what its own
// batch gave: the operation's refusal (nothing queued, nothing sent), or the
// result of `process_events` for it. Failures of the other batches drained
// on the way are logged as ERROR "Scheduler event failed: "; an exception in
// its own batch is thrown on once the queue is drained.
shell::Result<void> apply_scheduler_operation(shell::AppHandle& app, state::ZemboState& state,
                                              const SchedulerOperation& operation);

// Main thread. Applies every queued batch in order, each on its own;
// engine-loop batches are dropped once `stopping` is set. A failure, an
// exception included, is logged as ERROR "Scheduler event failed: "
// followed by its text, and the next batch is applied all the same.
void apply_pending_batches(shell::AppHandle& app, state::ZemboState& state);

inline constexpr std::string_view scheduler_failure_prefix = "Scheduler event failed: ";

// One ERROR line: `scheduler_failure_prefix` and the text.
void log_scheduler_failure(state::ZemboState& state, const std::string& text);

// Runs one task of the main thread's half of the engine. An exception is
// logged once with `log_scheduler_failure` and goes no further: it must never
// reach the event loop. The lock guard it unwound through has already
// poisoned its lock, so later passes skip what that lock guards.
template <class Task>
void run_logging_failures(state::ZemboState& state, Task&& task) noexcept {
  try {
    task();
  } catch (...) {
    try {
      log_scheduler_failure(state, shell::current_exception_text());
    } catch (...) {  // NOLINT(bugprone-empty-catch): the log is the last place to tell
    }
  }
}

// Main thread. Applies one batch now: journals each event (except the close
// events), applies it to the windows and the focus, sends its page event,
// then saves the runtime state and calls `emit_state`. A heads-up or break
// that is no longer the scheduler's current one (same break id and
// end/start time) is not shown and sends nothing. The first failure ends
// the batch with its text: a window error, the poisoned-lock text, or the
// save's text (then no "state_changed").
// Takes the focus-restore lock and the scheduler lock one at a time; window
// calls and the focus restore run with no lock held.
shell::Result<void> process_events(shell::AppHandle& app, state::ZemboState& state,
                                   const std::vector<EngineEvent>& events);

// Any thread. Sends "state_changed" with the scheduler's snapshot and, while
// a break runs, "break_tick" with it; both under the scheduler lock (sends
// only post). Poisoned: sends nothing.
void emit_state(shell::AppHandle& app, state::ZemboState& state);

// Main thread. A pause by mode ("15m", "1h", "today", "indefinite") through
// `apply_scheduler_operation`: the scheduler's refusal ("Unknown pause
// mode") is returned and nothing is journaled, saved or sent.
shell::Result<void> perform_pause(shell::AppHandle& app, state::ZemboState& state, std::string_view mode);

// The payload of "break_ended", keys in byte order.
std::string break_ended_payload(const EngineEvent& event);

}  // namespace zembo::engine
