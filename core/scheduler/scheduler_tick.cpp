/*
 * Advances the break timers by one tick and reports what changed as a list of events. A tick works
 * in a fixed order: the end of a timed pause, credit for a walk taken while idle, a running break,
 * a pending heads-up, and last the accrual of active time, where the most important due break
 * opens a heads-up. From the walk on, the first step that applies ends the tick. Finished breaks
 * and credited walks share credit_completion, which resets timers in state_ and starts quiet time.
 */
#include <algorithm>

#include "core/scheduler/scheduler.h"
#include "core/scheduler/scheduler_rules.h"
#include "core/time/local_time.h"

namespace zembo {

using namespace scheduler_rules;

// Keeps the address of clock, so the clock must outlive the scheduler. normalize runs in the body
// because it needs settings_ already filled.
Scheduler::Scheduler(Settings settings, PersistedState state, const WallClock& clock)
    : settings_(std::move(settings)), state_(std::move(state)), clock_(&clock) {
  state_.normalize(settings_, clock_->now_epoch_ms());
}

Scheduler::Events Scheduler::tick(std::int64_t now, double elapsed, std::uint64_t idle) {
  last_idle_secs_ = idle;
  Events events;

  // The end moment itself counts as over: a pause until 900000 is lifted at 900000, not at 899999.
  // This comes before paused_at, so the same tick can already credit a walk or accrue time.
  if (state_.paused_until_epoch_ms && now >= *state_.paused_until_epoch_ms) {
    state_.paused_until_epoch_ms.reset();
    events.emplace_back(EngineEvent::AppResumed{});
  }
  const bool paused = paused_at(now);
  const std::uint64_t idle_threshold = settings_.experience.idle_threshold_secs;

  // Input again: the next time away may credit the walk once more.
  if (idle < idle_threshold && idle < kWalkCreditIdleSecs) walk_credited_ = false;

  // walk_credited_ limits this to one credit for each time away, since idle stays above the limit
  // for many ticks. Anything open is dropped first, so its close events come before the completion
  // events.
  if (!paused && idle >= kWalkCreditIdleSecs && !walk_credited_) {
    const BreakDefinition* walk = settings_.find_break(kWalkBreakId);
    if (walk != nullptr && walk->enabled) {
      walk_credited_ = true;
      drop_warning_and_break(events);
      credit_completion(walk->id, true, events);
      return events;
    }
  }

  if (active_break_) {
    // A long gap (a sleeping machine) ends the break; no credit limit here.
    const double left = active_remaining_secs_ - elapsed;
    active_remaining_secs_ = left > 0.0 ? left : 0.0;
    // Rounded up: 9.6 seconds left reads 10, and 0 appears only when the time is used up.
    active_break_->remaining_secs = ceil_to_u64(active_remaining_secs_);
    if (active_remaining_secs_ > 0.0) return events;
    const std::string id = std::move(active_break_->break_id);
    active_break_.reset();
    events.emplace_back(EngineEvent::CloseOverlays{});
    credit_completion(id, false, events);
    return events;
  }

  // Nothing accrues while a heads-up is pending.
  if (warning_) {
    // At the deadline the heads-up turns into its break. If the id is no longer in the settings,
    // start_internal returns nothing and the heads-up just closes.
    if (now >= warning_->ends_at_epoch_ms) {
      const std::string id = std::move(warning_->break_id);
      warning_.reset();
      events.emplace_back(EngineEvent::CloseWarning{});
      if (auto started = start_internal(id, now)) events.push_back(std::move(*started));
    }
    return events;
  }

  // Reached only with no break or heads-up open, so being idle, paused or outside hours stops
  // accrual and quiet time here, but not those two.
  if (idle >= idle_threshold || paused || !schedule_active_now()) return events;

  // A value below 0 or above the limit is credited as 0, not cut down to the limit, so a sleep
  // does not count as active time. With a limit of 5, 5 gives 5 and 5.5 gives 0.
  const double credited = elapsed >= 0.0 && elapsed <= kMaxCreditSecs ? elapsed : 0.0;
  for (const BreakDefinition& b : settings_.breaks) {
    if (b.enabled) timer_entry(b.id).active_elapsed_secs += credited;
  }
  const double quiet = state_.quiet_remaining_secs - credited;
  state_.quiet_remaining_secs = quiet > 0.0 ? quiet : 0.0;

  const BreakDefinition* shield = shield_in_force();
  // Must run before highest_due, which skips folded breaks, and before the quiet check, so that
  // folds stay current during quiet time.
  refresh_bundles(shield, events);
  if (state_.quiet_remaining_secs > 0.0) return events;

  if (const BreakDefinition* due = highest_due(now, shield)) {
    CoveredBreaks covered = covered_breaks(settings_.breaks, due->priority);
    warning_ = BreakWarning{.break_id = due->id,
                            .name = due->name,
                            .ends_at_epoch_ms = saturating_add(now, secs_to_ms(settings_.experience.warning_secs)),
                            .accent = due->accent,
                            .guidance = due->guidance,
                            .covered_break_ids = std::move(covered.ids),
                            .covered_break_names = std::move(covered.names)};
    events.emplace_back(EngineEvent::WarningShown{*warning_});
  }
  return events;
}

// Replaces active_break_ without looking at warning_, pauses or whether the break is enabled;
// those are up to the caller. Timers stay as they are until the break completes. An unknown id
// changes nothing and returns nothing.
std::optional<EngineEvent> Scheduler::start_internal(std::string_view break_id, std::int64_t now) {
  const BreakDefinition* b = settings_.find_break(break_id);
  if (b == nullptr) return std::nullopt;
  CoveredBreaks covered = covered_breaks(settings_.breaks, b->priority);
  active_break_ = ActiveBreak{.break_id = b->id,
                              .name = b->name,
                              .duration_secs = b->duration_secs,
                              .remaining_secs = b->duration_secs,
                              .started_at_epoch_ms = now,
                              .controls_unlock_at_epoch_ms = now,
                              .end_early_at_epoch_ms = end_early_at(now, b->duration_secs),
                              .accent = b->accent,
                              .guidance = b->guidance,
                              .covered_break_ids = std::move(covered.ids),
                              .covered_break_names = std::move(covered.names)};
  active_remaining_secs_ = static_cast<double>(b->duration_secs);
  return EngineEvent::BreakStarted{*active_break_};
}

// Returns the enabled breaks of lower priority in settings order, not in the priority order of
// covered_breaks. An unknown id resets nothing and starts no quiet time.
std::vector<std::string> Scheduler::complete_internal(std::string_view break_id) {
  const BreakDefinition* completed = settings_.find_break(break_id);
  if (completed == nullptr) return {};
  const std::uint8_t priority = completed->priority;

  std::vector<std::string> covered;
  for (const BreakDefinition& b : settings_.breaks) {
    if (b.enabled && b.priority < priority) covered.push_back(b.id);
  }
  // Equal priorities and disabled breaks are reset too: the break counts for
  // them, it just does not report them.
  for (const BreakDefinition& b : settings_.breaks) {
    if (b.priority > priority) continue;
    if (auto it = state_.timers.find(b.id); it != state_.timers.end()) it->second = TimerRuntime{};
  }
  if (state_.priority_shield_break_id) {
    const BreakDefinition* shield = settings_.find_break(*state_.priority_shield_break_id);
    // A shield of higher priority survives the completion of a lesser break.
    if (shield != nullptr && shield->priority <= priority) state_.priority_shield_break_id.reset();
  }
  state_.quiet_remaining_secs = kQuietAfterBreakSecs;
  return covered;
}

CoveredBreaks Scheduler::covered_breaks(const std::vector<BreakDefinition>& breaks, std::uint8_t priority) {
  std::vector<const BreakDefinition*> below;
  for (const BreakDefinition& b : breaks) {
    if (b.enabled && b.priority < priority) below.push_back(&b);
  }
  // The stable sort keeps settings order among equal priorities.
  std::stable_sort(below.begin(), below.end(), [](const auto* a, const auto* b) { return a->priority < b->priority; });
  CoveredBreaks out;
  out.ids.reserve(below.size());
  out.names.reserve(below.size());
  for (const BreakDefinition* b : below) {
    out.ids.push_back(b->id);
    out.names.push_back(b->name);
  }
  return out;
}

// Tells which shield complete_internal is about to clear, by the same priority test. The two
// conditions must stay in step, or the release event would not match the state.
std::optional<std::string> Scheduler::shield_released_by(std::string_view break_id) const {
  const BreakDefinition* completing = settings_.find_break(break_id);
  if (completing == nullptr || !state_.priority_shield_break_id) return std::nullopt;
  const BreakDefinition* shield = settings_.find_break(*state_.priority_shield_break_id);
  if (shield == nullptr || completing->priority < shield->priority) return std::nullopt;
  return state_.priority_shield_break_id;
}

void Scheduler::credit_completion(const std::string& break_id, bool automatic, Events& events) {
  // Has to come before complete_internal, which clears the shield this call looks at.
  std::optional<std::string> released = shield_released_by(break_id);
  std::vector<std::string> covered = complete_internal(break_id);
  if (released) events.emplace_back(EngineEvent::PriorityShieldReleased{std::move(*released)});
  events.emplace_back(EngineEvent::BreaksCovered{break_id, std::move(covered)});
  events.emplace_back(EngineEvent::BreakCompleted{break_id, automatic});
}

void Scheduler::refresh_bundles(const BreakDefinition* shield, Events& events) {
  // The wanted fold of a break depends only on elapsed times and the shield,
  // never on other folds, so each break can be settled in turn.
  for (const BreakDefinition& b : settings_.breaks) {
    const TimerRuntime* timer = find_timer(b.id);
    const double elapsed = timer ? timer->active_elapsed_secs : 0.0;
    const std::string* wanted = nullptr;
    if (!b.enabled) {
      wanted = nullptr;
    } else if (shield != nullptr && b.priority < shield->priority) {
      wanted = &shield->id;
    } else if (elapsed >= static_cast<double>(b.interval_secs)) {
      const BreakDefinition* leader = nullptr;
      for (const BreakDefinition& other : settings_.breaks) {
        if (!other.enabled || other.priority <= b.priority) continue;
        const TimerRuntime* other_timer = find_timer(other.id);
        const double left = remaining_secs(other, other_timer ? other_timer->active_elapsed_secs : 0.0);
        // A leader 200 seconds from due takes in a due blink; with 241 seconds left it is too far
        // off and blink gets its own heads-up.
        if (left > kBundleLookAheadSecs) continue;
        // The >= gives a tie to the break later in the settings, as in highest_due.
        if (leader == nullptr || other.priority >= leader->priority) leader = &other;
      }
      if (leader != nullptr) wanted = &leader->id;
    }

    TimerRuntime& entry = timer_entry(b.id);
    if (wanted == nullptr) {
      entry.bundled_into.reset();  // clearing a fold reports nothing
    } else if (entry.bundled_into != *wanted) {
      // Reported only when the fold changes, as this runs on each accruing tick.
      entry.bundled_into = *wanted;
      events.emplace_back(EngineEvent::BreakBundled{b.id, *wanted});
    }
  }
}

const BreakDefinition* Scheduler::highest_due(std::int64_t now, const BreakDefinition* shield) const {
  const BreakDefinition* best = nullptr;
  for (const BreakDefinition& b : settings_.breaks) {
    if (!b.enabled) continue;
    const TimerRuntime* timer = find_timer(b.id);
    const double elapsed = timer ? timer->active_elapsed_secs : 0.0;
    if (elapsed < static_cast<double>(b.interval_secs)) continue;
    if (timer != nullptr && timer->bundled_into) continue;
    if (snoozed_at(timer, now)) continue;
    if (shield != nullptr && b.priority < shield->priority) continue;
    if (best == nullptr || b.priority >= best->priority) best = &b;
  }
  return best;
}

const BreakDefinition* Scheduler::shield_in_force() const {
  if (!state_.priority_shield_break_id) return nullptr;
  const BreakDefinition* shield = settings_.find_break(*state_.priority_shield_break_id);
  // A disabled shield break holds nothing back, though its id stays in the state.
  return shield != nullptr && shield->enabled ? shield : nullptr;
}

TimerRuntime& Scheduler::timer_entry(const std::string& break_id) {
  return state_.timers.try_emplace(break_id).first->second;
}

const TimerRuntime* Scheduler::find_timer(const std::string& break_id) const {
  const auto it = state_.timers.find(break_id);
  return it == state_.timers.end() ? nullptr : &it->second;
}

bool Scheduler::snoozed_at(const TimerRuntime* timer, std::int64_t now) const {
  return timer != nullptr && timer->snoozed_until_epoch_ms && now < *timer->snoozed_until_epoch_ms;
}

bool Scheduler::paused_at(std::int64_t now) const {
  return state_.paused_indefinitely || (state_.paused_until_epoch_ms && now < *state_.paused_until_epoch_ms);
}

// Reads clock_, not the now that was given to tick.
bool Scheduler::schedule_active_now() const { return settings_.schedule_is_active(to_local(clock_->now_epoch_ms())); }

// Closes without crediting. active_remaining_secs_ keeps its old value until start_internal sets
// it again.
void Scheduler::drop_warning_and_break(Events& events) {
  if (warning_) {
    warning_.reset();
    events.emplace_back(EngineEvent::CloseWarning{});
  }
  if (active_break_) {
    active_break_.reset();
    events.emplace_back(EngineEvent::CloseOverlays{});
  }
}

}  // namespace zembo
