/*
 * Turns a PersistedState into JSON and back through one field table. The table belongs to a
 * derived type, so the public codec can read every key with it, the legacy grace end included, and
 * still leave that key out of what it writes. A grace end read from an old file therefore stays in
 * the struct until normalize uses or drops it.
 */
#include "core/state/persisted_state.h"

#include "core/time/local_time.h"
#include "core/time/wall_clock.h"

namespace zembo {
namespace {

// Every key a state file may hold, in file order, the legacy grace end
// included. The public codec writes through it and drops that one key.
struct StateFileForm : PersistedState {};

// Fills in a missing quietRemainingSecs; an explicit null is still refused as wrong_type.
double no_quiet_time() { return 0.0; }
std::optional<std::string> no_shield() { return std::nullopt; }
std::optional<std::int64_t> no_grace() { return std::nullopt; }

constexpr std::string_view kGraceKey = "graceUntilEpochMs";

}  // namespace
}  // namespace zembo

namespace zembo::json {

template <>
struct RecordSpec<StateFileForm> {
  static constexpr std::string_view name = "PersistedState";
  // The order counts twice: keys are written in it, and the array form is read by position, so the
  // grace end is the seventh of eight elements.
  static constexpr auto fields = std::tuple{
      field("schemaVersion", &PersistedState::schema_version),
      field("timers", &PersistedState::timers),
      field("pausedUntilEpochMs", &PersistedState::paused_until_epoch_ms),
      field("pausedIndefinitely", &PersistedState::paused_indefinitely),
      field("quietRemainingSecs", &PersistedState::quiet_remaining_secs, &no_quiet_time),
      field("priorityShieldBreakId", &PersistedState::priority_shield_break_id, &no_shield),
      field(kGraceKey, &PersistedState::grace_until_epoch_ms, &no_grace),
      field("lastSavedAt", &PersistedState::last_saved_at),
  };
};

OrderedJson Codec<PersistedState>::write(const PersistedState& state) {
  OrderedJson out = Codec<StateFileForm>::write(StateFileForm{state});
  out.erase(std::string(kGraceKey));
  return out;
}

ReadResult<PersistedState> Codec<PersistedState>::read(const JsonNode& node) {
  auto form = Codec<StateFileForm>::read(node);
  if (!form) return std::unexpected(std::move(form.error()));
  // Moves the base part out; StateFileForm adds no members, so the slice loses nothing.
  return static_cast<PersistedState&&>(std::move(*form));
}

}  // namespace zembo::json

namespace zembo {

PersistedState PersistedState::defaults() { return defaults_at(now_epoch_ms()); }

PersistedState PersistedState::defaults_at(std::int64_t epoch_ms) {
  PersistedState state;
  state.last_saved_at = rfc3339_utc_from_ms(epoch_ms);
  return state;
}

std::string PersistedState::to_pretty_text() const { return json::to_pretty_text(*this); }

json::ReadResult<PersistedState> PersistedState::from_json_text(std::string_view text) {
  return json::from_json_text<PersistedState>(text);
}

}  // namespace zembo
