/*
 * Carries scheduler events from the queue to the screen, the journal, the pages and the saved
 * state. `apply_scheduler_operation` queues a batch and `drain` pops batches in order, handing
 * each to `process_events`, which journals an event before `apply_event` picks its effect. The
 * starting break leaves a focus target in `state.focus_restore`, and closing the overlays takes it
 * out again. Locks are held for short blocks and released before window calls, because later steps
 * take the same locks again.
 */
#include "src/engine/batch_application.h"

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

#include "core/json/json_codec.h"
#include "core/json/json_text.h"
#include "core/json/json_value.h"
#include "src/app_windows/break_windows.h"
#include "src/app_windows/desktop_probe_access.h"
#include "src/state/persist_runtime.h"

namespace zembo::engine {
namespace {

using state::ZemboState;

// Events without log parts leave no line. The result of the write is dropped, so a journal that
// cannot be written does not stop the batch.
void journal(ZemboState& state, const EngineEvent& event) {
  if (auto parts = event.log_parts()) (void)state.storage.event(parts->kind, std::move(parts->payload));
}

// A batch may reach the main thread after a later command or tick already
// moved the scheduler on; only what the scheduler still holds is shown.
std::expected<bool, std::string> warning_still_current(ZemboState& state, const BreakWarning& warning) {
  auto scheduler = state.scheduler_lock.lock();
  if (!scheduler) return std::unexpected(scheduler.error());
  const auto& current = (*scheduler)->warning();
  // The id alone is not enough: the same break can warn again later with another end time, and the
  // older event must then count as overtaken. No current warning answers false; an error means a
  // poisoned lock.
  return current && current->break_id == warning.break_id && current->ends_at_epoch_ms == warning.ends_at_epoch_ms;
}

std::expected<bool, std::string> break_still_current(ZemboState& state, const ActiveBreak& active) {
  auto scheduler = state.scheduler_lock.lock();
  if (!scheduler) return std::unexpected(scheduler.error());
  const auto& current = (*scheduler)->active_break();
  // The start time tells two runs of the same break apart, as the end time does for warnings.
  return current && current->break_id == active.break_id && current->started_at_epoch_ms == active.started_at_epoch_ms;
}

shell::Result<void> apply_warning(shell::AppHandle& app, ZemboState& state, const BreakWarning& warning) {
  auto current = warning_still_current(state, warning);
  if (!current) return std::unexpected(current.error());
  if (!*current) return {};
  if (auto shown = app_windows::show_warning(app); !shown) return shown;
  // Declared outside the block so that the lock is released before the page event goes out.
  std::optional<BreakWarning> restarted;
  {
    auto scheduler = state.scheduler_lock.lock();
    if (!scheduler) return std::unexpected(scheduler.error());
    // The clock is read after the window is up, so the time spent queueing and building it is not
    // taken from the user. A warning due to end at 11,000 ms but shown 700 ms late ends at 11,700.
    // If nothing is restarted, the event's own warning is sent.
    restarted = (*scheduler)->restart_warning_countdown(state.now_epoch_ms());
  }
  (void)app.pages().emit("break_warning", json::to_compact_text(restarted.value_or(warning)));
  return {};
}

shell::Result<void> apply_break_started(shell::AppHandle& app, ZemboState& state, const ActiveBreak& active) {
  auto current = break_still_current(state, active);
  if (!current) return std::unexpected(current.error());
  if (!*current) return {};
  std::optional<platform::FocusRestoreTarget> remembered;
  // Asked before the overlays go up, since they take the focus themselves.
  if (auto probe = app_windows::desktop_probe(app)) remembered = probe->last_external_foreground_window();
  {
    // Emptied first, so that if the overlays cannot be shown, no target from an earlier break
    // stays behind for a later close to use.
    auto target = state.focus_restore.lock();
    if (!target) return std::unexpected(target.error());
    (*target)->reset();
  }
  app_windows::close_warning(app);
  if (auto shown = app_windows::show_overlays(app); !shown) return shown;
  {
    // Stored once the overlays are up; a failed start therefore leaves the slot empty.
    auto target = state.focus_restore.lock();
    if (!target) return std::unexpected(target.error());
    **target = remembered;
  }
  std::optional<ActiveBreak> restarted;
  {
    auto scheduler = state.scheduler_lock.lock();
    if (!scheduler) return std::unexpected(scheduler.error());
    // As with the warning, the break's countdown begins when its overlays are on screen, not when
    // the scheduler produced the event.
    restarted = (*scheduler)->restart_active_countdown(state.now_epoch_ms());
  }
  (void)app.pages().emit("break_started", json::to_compact_text(restarted.value_or(active)));
  return {};
}

shell::Result<void> apply_close_overlays(shell::AppHandle& app, ZemboState& state, bool batch_starts_a_break) {
  app_windows::close_overlays(app);
  std::optional<platform::FocusRestoreTarget> target;
  {
    auto stored = state.focus_restore.lock();
    if (!stored) return std::unexpected(stored.error());
    // Takes the target and empties the slot under one lock, so a second close finds nothing and
    // moves no focus.
    target = std::exchange(**stored, std::nullopt);
  }
  // When the batch also starts a break, the old target is dropped: giving the focus back would
  // pull it away from the new overlays, and the new break stores a target of its own.
  if (target && !batch_starts_a_break) {
    if (auto probe = app_windows::desktop_probe(app)) (void)probe->restore_focus(*target);
  }
  return {};
}

shell::Result<void> apply_event(shell::AppHandle& app, ZemboState& state, const EngineEvent& event,
                                bool batch_starts_a_break) {
  return std::visit(
      [&](const auto& variant) -> shell::Result<void> {
        using Event = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<Event, EngineEvent::WarningShown>) {
          return apply_warning(app, state, variant.warning);
        } else if constexpr (std::is_same_v<Event, EngineEvent::BreakStarted>) {
          return apply_break_started(app, state, variant.active_break);
        } else if constexpr (std::is_same_v<Event, EngineEvent::BreakCompleted> ||
                             std::is_same_v<Event, EngineEvent::BreakSkipped> ||
                             std::is_same_v<Event, EngineEvent::BreakSnoozed>) {
          (void)app.pages().emit("break_ended", break_ended_payload(event));
          return {};
        } else if constexpr (std::is_same_v<Event, EngineEvent::CloseWarning>) {
          app_windows::close_warning(app);
          return {};
        } else if constexpr (std::is_same_v<Event, EngineEvent::CloseOverlays>) {
          return apply_close_overlays(app, state, batch_starts_a_break);
        } else {
          // Other events have been journaled and need nothing more here. A newly added event type
          // also lands in this branch, without a compile error.
          return {};
        }
      },
      event.value);
}

// Applies a batch someone else asked for; its failure has nobody to answer,
// so it goes to the log, an exception included.
void apply_unowned(shell::AppHandle& app, ZemboState& state, const state::SchedulerBatch& batch) {
  // The batch has already been popped, so it vanishes without journal line, save or page event.
  // Batches from the main thread are still applied while stopping.
  if (batch.origin == state::BatchOrigin::engine_loop && state.stopping.load()) return;
  run_logging_failures(state, [&] {
    // The wrapper catches exceptions only; a returned error has to be logged here.
    if (auto applied = process_events(app, state, batch.events); !applied) {
      log_scheduler_failure(state, applied.error());
    }
  });
}

// Every queued batch, each on its own, so one that fails does not keep the
// batches behind it from the screen. An exception in the caller's own batch
// goes back to the caller once the queue is empty.
shell::Result<void> drain(shell::AppHandle& app, ZemboState& state, std::optional<std::uint64_t> own) {
  shell::Result<void> own_result;
  std::exception_ptr own_exception;
  // Pops afresh each round, so a batch queued while another is being applied is still picked up by
  // this loop.
  while (auto batch = state.batches.pop()) {
    if (own && batch->sequence == *own) {
      try {
        own_result = process_events(app, state, batch->events);
      } catch (...) {
        // Held back until the loop is done, or the batches behind this one would stay in the
        // queue.
        own_exception = std::current_exception();
      }
    } else {
      apply_unowned(app, state, *batch);
    }
  }
  if (own_exception) std::rethrow_exception(own_exception);
  return own_result;
}

}  // namespace

std::string break_ended_payload(const EngineEvent& event) {
  // The order of the assignments does not show in the text: `automatic` is set last but is written
  // first. An event of another kind adds no keys.
  json::JsonValue payload = json::JsonValue::object();
  if (const auto* completed = std::get_if<EngineEvent::BreakCompleted>(&event.value)) {
    payload["breakId"] = completed->break_id;
    payload["outcome"] = "completed";
    payload["automatic"] = completed->automatic;
  } else if (const auto* skipped = std::get_if<EngineEvent::BreakSkipped>(&event.value)) {
    payload["breakId"] = skipped->break_id;
    payload["outcome"] = "skipped";
  } else if (const auto* snoozed = std::get_if<EngineEvent::BreakSnoozed>(&event.value)) {
    payload["breakId"] = snoozed->break_id;
    payload["outcome"] = "snoozed";
    payload["minutes"] = snoozed->minutes;
  }
  return json::compact_text(payload);
}

shell::Result<void> process_events(shell::AppHandle& app, ZemboState& state, const std::vector<EngineEvent>& events) {
  // Found out before anything is applied, because the close of the old overlays can come before
  // the start of the next break in the same batch.
  bool batch_starts_a_break = false;
  for (const EngineEvent& event : events)
    batch_starts_a_break = batch_starts_a_break || event.is<EngineEvent::BreakStarted>();
  for (const EngineEvent& event : events) {
    // Journaled before it is applied, so an event whose window fails still has its line.
    journal(state, event);
    if (auto applied = apply_event(app, state, event, batch_starts_a_break); !applied) return applied;
  }
  // Reached by an empty batch too, but not after a failed event: then neither the save nor the
  // state event happens.
  if (auto saved = state::persist_runtime(state); !saved) return saved;
  emit_state(app, state);
  return {};
}

void emit_state(shell::AppHandle& app, ZemboState& state) {
  auto scheduler = state.scheduler_lock.lock();
  if (!scheduler) return;
  // One snapshot serves both events, so the tick cannot disagree with the state sent just before
  // it.
  const RuntimeSnapshot snapshot = (*scheduler)->snapshot(state.now_epoch_ms());
  (void)app.pages().emit("state_changed", json::to_compact_text(snapshot));
  if (snapshot.active_break) (void)app.pages().emit("break_tick", json::to_compact_text(*snapshot.active_break));
}

void log_scheduler_failure(ZemboState& state, const std::string& text) {
  (void)state.storage.app_log("ERROR", std::string(scheduler_failure_prefix) + text);
}

shell::Result<void> apply_scheduler_operation(shell::AppHandle& app, ZemboState& state,
                                              const SchedulerOperation& operation) {
  // Checked before the lock is taken, so a refused call has no effect on the scheduler or the
  // queue.
  if (!app.on_main_thread()) return std::unexpected(std::string(off_main_thread_text));
  std::uint64_t own = 0;
  {
    auto scheduler = state.scheduler_lock.lock();
    if (!scheduler) return std::unexpected(scheduler.error());
    auto events = operation(**scheduler, state.now_epoch_ms());
    // Returns before anything is queued. An operation must therefore not change the scheduler and
    // then answer an error, as the events of that change would be lost.
    if (!events) return std::unexpected(std::move(events.error()));
    // Queued with the scheduler lock still held; after its release another thread could change the
    // scheduler and queue its later batch first.
    own = state.batches.push(state::BatchOrigin::main_thread, std::move(*events));
  }
  // Runs after the block has released the scheduler lock, which applying the batch takes again.
  return drain(app, state, own);
}

// Without an own batch, failures go to the log and the result is a plain success, so it can be
// dropped.
void apply_pending_batches(shell::AppHandle& app, ZemboState& state) { (void)drain(app, state, std::nullopt); }

shell::Result<void> perform_pause(shell::AppHandle& app, ZemboState& state, std::string_view mode) {
  // `mode` is a view into the caller's text; that is enough because the operation runs before this
  // call returns.
  return apply_scheduler_operation(app, state, [mode](Scheduler& scheduler, std::int64_t now) {
    return scheduler.pause(mode, now);
  });
}

}  // namespace zembo::engine
