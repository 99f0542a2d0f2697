/*
 * Brings a state into step with the given settings. Old versions are upgraded first, then the
 * timers are matched to the break list, and last the references to breaks are checked. Disabled
 * breaks keep their timers, but a shield or a bundling target must name an enabled break.
 */
#include <algorithm>

#include "core/state/persisted_state.h"
#include "core/state/saturating_math.h"
#include "core/time/wall_clock.h"

namespace zembo {
namespace {

bool names_enabled_break(const Settings& settings, const std::optional<std::string>& id) {
  if (!id) return false;
  const BreakDefinition* found = settings.find_break(*id);
  return found != nullptr && found->enabled;
}

// States before version 2 kept a grace period instead of quiet time and a
// shield that was not kept in step with snoozes.
void upgrade_legacy(PersistedState& state, const Settings& settings, std::int64_t now) {
  if (state.grace_until_epoch_ms) {
    // The difference saturates, so a grace end near the 64-bit minimum cannot overflow; 90'000 ms
    // ahead gives 90.0, held to 60.
    const double left = static_cast<double>(saturating_sub(*state.grace_until_epoch_ms, now)) / 1000.0;
    state.quiet_remaining_secs = std::clamp(left, 0.0, 60.0);
  }
  const BreakDefinition* shield = nullptr;
  for (const BreakDefinition& b : settings.breaks) {
    if (!b.enabled) continue;
    const auto timer = state.timers.find(b.id);
    if (timer == state.timers.end()) continue;
    const auto& until = timer->second.snoozed_until_epoch_ms;
    if (!until || *until <= now) continue;
    // With >= a tie goes to the break later in the settings list.
    if (shield == nullptr || b.priority >= shield->priority) shield = &b;
  }
  state.priority_shield_break_id = shield ? std::optional<std::string>(shield->id) : std::nullopt;
}

}  // namespace

void PersistedState::normalize(const Settings& settings) { normalize(settings, now_epoch_ms()); }

void PersistedState::normalize(const Settings& settings, std::int64_t now) {
  // Needs the stored version and grace end, so it must run before the next two lines overwrite
  // them.
  if (schema_version <= 1) upgrade_legacy(*this, settings, now);
  schema_version = kStateSchemaVersion;
  grace_until_epoch_ms.reset();

  std::erase_if(timers, [&](const auto& entry) { return settings.find_break(entry.first) == nullptr; });
  // Adds a fresh timer where none exists; try_emplace leaves an existing one as it is.
  for (const BreakDefinition& b : settings.breaks) timers.try_emplace(b.id);

  if (priority_shield_break_id && !names_enabled_break(settings, priority_shield_break_id)) {
    priority_shield_break_id.reset();
  }
  for (auto& [id, timer] : timers) {
    if (timer.bundled_into && !names_enabled_break(settings, timer.bundled_into)) timer.bundled_into.reset();
  }
}

}  // namespace zembo
