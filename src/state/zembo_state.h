#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/activity_engine/activity_engine.h"
#include "core/scheduler/scheduler.h"
#include "core/storage/storage.h"
#include "core/time/wall_clock.h"
#include "src/probes/focus_restore_target.h"
#include "src/state/pass_gate.h"
#include "src/state/poisonable_lock.h"
#include "src/state/runtime_save_order.h"
#include "src/state/scheduler_batches.h"

namespace zembo::state {

// The one shared state of the desktop shell. Start-up builds it once, wraps
// it in a shared_ptr and registers it in the app's StateRegistry
// (`app.state().manage(state)`) before the tray, the foreground monitor and
// the engine loop exist; it then lives until the process ends.
//
// Threads: the main thread (page commands, tray items, exit handling) and
// the engine loop thread use it.
// Locks: `scheduler_lock`, `activity_lock` and `focus_restore`. No path
// holds two of them at once, and none is held while the thread waits for
// another thread (window calls and tray updates run with no lock held;
// page events only post, so they may be sent under a lock). The leaf
// mutexes inside `batches`, `passes` and `save_order` are never held while
// anything else is taken.
class ZemboState {
 public:
  // `clock` is the one the scheduler reads (it must be the same object the
  // scheduler was built with); the shell takes every now from it too.
  ZemboState(std::shared_ptr<const WallClock> clock, Storage storage, Scheduler scheduler, ActivityEngine activity);

  ZemboState(const ZemboState&) = delete;
  ZemboState& operator=(const ZemboState&) = delete;

  // Now in UTC epoch ms, for every scheduler and activity call of the shell.
  std::int64_t now_epoch_ms() const { return clock->now_epoch_ms(); }

  // Declared before the scheduler so it outlives it.
  const std::shared_ptr<const WallClock> clock;

  // Every read or change of the scheduler: settings, runtime state, the
  // pending warning, the running break, the countdowns.
  PoisonableLock<Scheduler> scheduler_lock;
  // Every call of the activity engine.
  PoisonableLock<ActivityEngine> activity_lock;
  // Not behind a lock of the shell: it serialises its saves itself, and each
  // journal or log line is one append.
  Storage storage;
  // The window of another program that gets the focus back when the break
  // overlays close.
  PoisonableLock<std::optional<platform::FocusRestoreTarget>> focus_restore{std::nullopt};
  // False to true once, by `shutdown`; the engine loop ends at its next pass.
  std::atomic<bool> stopping{false};

  // Batches the scheduler produced, applied in order on the main thread.
  SchedulerBatchQueue batches;
  // Whether an engine pass is under way, for the bounded wait of `shutdown`.
  PassGate passes;
  // Keeps a stale runtime copy from overwriting a newer save.
  RuntimeSaveOrder save_order;
};

}  // namespace zembo::state
