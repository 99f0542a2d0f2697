#include <algorithm>
#include <limits>

#include "core/scheduler/scheduler.h"
#include "core/scheduler/scheduler_rules.h"
#include "core/time/local_time.h"

namespace zembo {

using namespace scheduler_rules;

namespace {

// Turning an instant of the first second of the 64-bit range into local time
// would overflow; a state file can hold one all the same, and it gets no label.
std::optional<std::string> pause_end_label(std::int64_t until) {
  if (until < std::numeric_limits<std::int64_t>::min() + 1000) return std::nullopt;
  return "Paused until " + local_clock_12h(until);
}

}  // namespace

TimerSnapshot Scheduler::timer_snapshot(const BreakDefinition& b, std::int64_t now) const {
  const TimerRuntime* timer = find_timer(b.id);
  const double elapsed = timer ? timer->active_elapsed_secs : 0.0;
  const bool snoozed = snoozed_at(timer, now);
  const double remaining =
      // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): snoozed_at is false for a missing timer
      snoozed ? static_cast<double>(saturating_sub(*timer->snoozed_until_epoch_ms, now)) / 1000.0
              : remaining_secs(b, elapsed);
  const double progress = std::clamp(elapsed / static_cast<double>(b.interval_secs), 0.0, 1.0);
  return TimerSnapshot{.id = b.id,
                       .name = b.name,
                       .enabled = b.enabled,
                       .priority = b.priority,
                       .interval_secs = b.interval_secs,
                       .duration_secs = b.duration_secs,
                       .remaining_secs = ceil_to_u64(remaining),
                       .progress = progress,
                       .accent = b.accent,
                       .guidance = b.guidance,
                       .snoozed = snoozed,
                       .bundled_into = timer ? timer->bundled_into : std::nullopt};
}

RuntimeSnapshot Scheduler::snapshot(std::int64_t now) const {
  RuntimeSnapshot out;
  out.paused = paused_at(now);
  out.schedule_active = schedule_active_now();

  out.timers.reserve(settings_.breaks.size());
  for (const BreakDefinition& b : settings_.breaks) out.timers.push_back(timer_snapshot(b, now));
  std::stable_sort(out.timers.begin(), out.timers.end(),
                   [](const TimerSnapshot& a, const TimerSnapshot& b) { return a.priority < b.priority; });

  // The label follows the stored pause, so it outlives a pause that has just
  // run out until the next tick clears it.
  if (state_.paused_indefinitely) {
    out.pause_label = "Paused until resumed";
  } else if (state_.paused_until_epoch_ms) {
    out.pause_label = pause_end_label(*state_.paused_until_epoch_ms);
  }

  if (active_break_) {
    out.status = "Taking a break";
  } else if (out.paused) {
    out.status = "Paused";
  } else if (!out.schedule_active) {
    out.status = "Outside active hours";
  } else if (last_idle_secs_ < settings_.experience.idle_threshold_secs) {
    out.status = "Protecting your focus";
  } else {
    out.status = "Waiting while you are away";
  }

  out.idle_secs = last_idle_secs_;
  out.warning = warning_;
  out.active_break = active_break_;
  out.quiet_remaining_secs = ceil_to_u64(state_.quiet_remaining_secs);
  out.priority_shield_break_id = state_.priority_shield_break_id;
  out.now_epoch_ms = now;
  return out;
}

}  // namespace zembo
