/*
 * Carries out the commands that change the break state outside the regular tick: start, end early,
 * skip, snooze, pause, resume and new settings. A command that can fail makes its checks before
 * its first write, so a refusal leaves the state as it was. After that it updates the heads-up,
 * the running break, the timers, the bundles and the priority shield together, and lists the
 * matching events in the order in which they must be applied. The two countdown restarts at the
 * end only move the times of a heads-up or break that already exists.
 */
#include <algorithm>
#include <limits>

#include "core/scheduler/scheduler.h"
#include "core/scheduler/scheduler_rules.h"
#include "core/time/local_time.h"

namespace zembo {

using namespace scheduler_rules;

namespace {

std::string unknown_break(std::string_view id) { return "Unknown break: " + std::string(id); }

}  // namespace

// Only the id is checked: a disabled break, a pause or closed active hours do not stop a start by
// command.
Scheduler::Result<Scheduler::Events> Scheduler::start_break(std::string_view break_id, std::int64_t now) {
  if (settings_.find_break(break_id) == nullptr) return std::unexpected(unknown_break(break_id));
  Events events;
  // Whatever was pending or running is set aside, neither taken nor skipped.
  drop_warning_and_break(events);
  // An empty result adds no event, so the caller may get just the closing events.
  if (auto started = start_internal(break_id, now)) events.push_back(std::move(*started));
  return events;
}

Scheduler::Result<Scheduler::Events> Scheduler::complete_break(std::string_view break_id, std::int64_t now) {
  if (!active_break_) return std::unexpected("No break is active");
  if (active_break_->break_id != break_id) return std::unexpected("The requested break is not active");
  // The limit itself is allowed. A 20 second break started at 0 has its limit at 16000 ms: 15999
  // is refused and 16000 accepted.
  if (now < active_break_->end_early_at_epoch_ms) return std::unexpected("End Early is not available yet");
  // The id is moved out before the reset destroys the break, because the credit step still needs
  // it.
  const std::string id = std::move(active_break_->break_id);
  active_break_.reset();
  Events events;
  events.emplace_back(EngineEvent::CloseOverlays{});
  credit_completion(id, false, events);
  return events;
}

// Works whether or not the break is pending or running, and leaves another break's heads-up or
// overlays open. The skipped timer starts over, but the other timers keep their elapsed time.
Scheduler::Result<Scheduler::Events> Scheduler::skip_break(std::string_view break_id) {
  const BreakDefinition* b = settings_.find_break(break_id);
  if (b == nullptr) return std::unexpected(unknown_break(break_id));
  const std::string id = b->id;
  Events events;
  if (warning_ && warning_->break_id == id) {
    warning_.reset();
    events.emplace_back(EngineEvent::CloseWarning{});
  }
  if (active_break_ && active_break_->break_id == id) {
    active_break_.reset();
    events.emplace_back(EngineEvent::CloseOverlays{});
  }
  TimerRuntime& timer = timer_entry(id);
  timer.active_elapsed_secs = 0.0;
  timer.snoozed_until_epoch_ms.reset();
  state_.quiet_remaining_secs = kQuietAfterSkipSecs;
  // Breaks folded into the skipped one are set free, since it will not come now to cover them.
  for (auto& [other_id, other] : state_.timers) {
    if (other.bundled_into == id) other.bundled_into.reset();
  }
  if (state_.priority_shield_break_id == id) {
    state_.priority_shield_break_id.reset();
    events.emplace_back(EngineEvent::PriorityShieldReleased{id});
  }
  events.emplace_back(EngineEvent::BreakSkipped{id});
  return events;
}

Scheduler::Result<Scheduler::Events> Scheduler::snooze_break(std::string_view break_id, std::uint64_t minutes,
                                                             std::int64_t now) {
  // The minutes are checked before the id, so a bad length is reported even for an unknown break.
  if (minutes != 1 && minutes != 5 && minutes != 10) return std::unexpected("Snooze must be 1, 5, or 10 minutes");
  const BreakDefinition* b = settings_.find_break(break_id);
  if (b == nullptr) return std::unexpected(unknown_break(break_id));
  Events events;
  drop_warning_and_break(events);
  // The elapsed time is not reset, so the break stays due behind the snooze. Five minutes from now
  // is now + 300000 ms.
  timer_entry(b->id).snoozed_until_epoch_ms = saturating_add(now, secs_to_ms(minutes * 60));
  state_.quiet_remaining_secs = kQuietAfterBreakSecs;
  // Must be read before the next line overwrites the shield. Snoozing the shielded break again
  // moves its end time without a second start event.
  const bool newly_shielded = state_.priority_shield_break_id != b->id;
  state_.priority_shield_break_id = b->id;
  for (const BreakDefinition& other : settings_.breaks) {
    if (!other.enabled || other.priority >= b->priority) continue;
    TimerRuntime& timer = timer_entry(other.id);
    // A break already folded into this one gives no new event; one folded into another break is
    // moved over and reported.
    if (timer.bundled_into == b->id) continue;
    timer.bundled_into = b->id;
    events.emplace_back(EngineEvent::BreakBundled{other.id, b->id});
  }
  if (newly_shielded) events.emplace_back(EngineEvent::PriorityShieldStarted{b->id});
  events.emplace_back(EngineEvent::BreakSnoozed{b->id, minutes});
  return events;
}

Scheduler::Result<Scheduler::Events> Scheduler::pause(std::string_view mode, std::int64_t now) {
  std::optional<std::int64_t> until;
  bool indefinitely = false;
  std::string label;
  if (mode == "15m") {
    until = saturating_add(now, 900'000);
    label = "15 minutes";
  } else if (mode == "1h") {
    until = saturating_add(now, 3'600'000);
    label = "1 hour";
  } else if (mode == "today") {
    // The end of the day the user sees on the wall clock, not of `now`.
    until = next_local_midnight(clock_->now_epoch_ms());
    // Returns before the pause fields are written, so an earlier pause stays in force.
    if (!until) return std::unexpected("Unable to calculate tomorrow");
    label = "rest of day";
  } else if (mode == "indefinite") {
    indefinitely = true;
    label = "until resumed";
  } else {
    return std::unexpected("Unknown pause mode");
  }
  // Both fields are written in every mode, so a new pause fully replaces the old one: indefinite
  // after 15m also clears the end time.
  state_.paused_until_epoch_ms = until;
  state_.paused_indefinitely = indefinitely;
  Events events;
  drop_warning_and_break(events);
  events.emplace_back(EngineEvent::AppPaused{std::move(label)});
  return events;
}

// Reports the resume even when nothing was paused.
Scheduler::Events Scheduler::resume() {
  state_.paused_until_epoch_ms.reset();
  state_.paused_indefinitely = false;
  Events events;
  events.emplace_back(EngineEvent::AppResumed{});
  return events;
}

// Leaves a pending heads-up or running break alone, even if its definition is gone; a later tick
// closes it.
Scheduler::Result<void> Scheduler::replace_settings(Settings settings) {
  if (auto valid = settings.validate(); !valid) return std::unexpected(std::move(valid.error()));
  std::vector<std::string> changed;
  // Compares old and new definitions, so this loop has to run before settings_ is replaced.
  for (const BreakDefinition& fresh : settings.breaks) {
    const BreakDefinition* current = settings_.find_break(fresh.id);
    if (current == nullptr) continue;
    if (*current != fresh) changed.push_back(fresh.id);
    // Only a new interval or switching a break back on restarts its timer. A renamed break keeps
    // its elapsed time and its snooze.
    const bool restart = current->interval_secs != fresh.interval_secs || (!current->enabled && fresh.enabled);
    if (!restart) continue;
    if (auto it = state_.timers.find(fresh.id); it != state_.timers.end()) {
      it->second.active_elapsed_secs = 0.0;
      it->second.snoozed_until_epoch_ms.reset();
    }
  }
  for (auto& [id, timer] : state_.timers) timer.bundled_into.reset();
  // Here any changed field counts, even the name: the shield was raised for the old definition and
  // is dropped without an event.
  if (state_.priority_shield_break_id &&
      std::find(changed.begin(), changed.end(), *state_.priority_shield_break_id) != changed.end()) {
    state_.priority_shield_break_id.reset();
  }
  settings_ = std::move(settings);
  state_.normalize(settings_, clock_->now_epoch_ms());
  return {};
}

// Gives the heads-up its full length again from now: with 5 seconds of warning, a restart at 12000
// ms ends at 17000.
std::optional<BreakWarning> Scheduler::restart_warning_countdown(std::int64_t now) {
  if (!warning_) return std::nullopt;
  warning_->ends_at_epoch_ms = saturating_add(now, secs_to_ms(settings_.experience.warning_secs));
  return warning_;
}

std::optional<ActiveBreak> Scheduler::restart_active_countdown(std::int64_t now) {
  if (!active_break_) return std::nullopt;
  // The whole-second count in the record and the fractional count in active_remaining_secs_
  // describe the same countdown, so both are set back. The early end moves too: 20 seconds
  // restarted at 9000 ms may end early from 25000.
  active_break_->remaining_secs = active_break_->duration_secs;
  active_break_->started_at_epoch_ms = now;
  active_break_->controls_unlock_at_epoch_ms = now;
  active_break_->end_early_at_epoch_ms = end_early_at(now, active_break_->duration_secs);
  active_remaining_secs_ = static_cast<double>(active_break_->duration_secs);
  return active_break_;
}

}  // namespace zembo
