#pragma once

#include <chrono>

#include "src/state/zembo_state.h"

namespace zembo::state {

// How long the stop waits for an engine pass under way.
inline constexpr std::chrono::milliseconds shutdown_pass_wait{2000};

// The stop, run once: the first call sets `stopping`, waits up to
// `pass_wait` (holding no lock) for an engine pass under way, saves the
// runtime state, flushes the activity engine (skipped when its lock is
// poisoned), journals "app_stopped" and logs INFO "Zembo stopped"; every
// failure is dropped and every step runs. Later calls return at once.
// Main thread (quit command, tray exit, exit handling); takes the scheduler
// lock and the activity lock one after the other, never both.
void shutdown(ZemboState& state, std::chrono::milliseconds pass_wait = shutdown_pass_wait);

}  // namespace zembo::state
