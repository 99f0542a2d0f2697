#pragma once

#include "src/shell/result.h"
#include "src/state/zembo_state.h"

namespace zembo::state {

// Stamps `lastSavedAt` with the current UTC time under the scheduler lock,
// copies the runtime state, releases the lock and saves the copy to
// state.json. A copy older than the last one written is skipped (success).
// Fails with `poisoned_lock_text` or the storage error's display text; the
// new stamp stays in the scheduler either way.
// Any thread; takes the scheduler lock, then (after releasing it) the save
// order's own mutex and the storage's save lock.
shell::Result<void> persist_runtime(ZemboState& state);

}  // namespace zembo::state
