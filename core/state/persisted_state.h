#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_codec.h"
#include "core/settings/settings.h"

namespace zembo {

// One break's timer as it outlives the process.
struct TimerRuntime {
  double active_elapsed_secs = 0.0;  // active time since the timer last restarted
  std::optional<std::int64_t> snoozed_until_epoch_ms;
  std::optional<std::string> bundled_into;  // id of the break this one is folded into

  friend bool operator==(const TimerRuntime&, const TimerRuntime&) = default;
};

inline constexpr std::uint32_t kStateSchemaVersion = 2;

// The scheduler's state that survives a restart: state.json.
struct PersistedState {
  std::uint32_t schema_version = kStateSchemaVersion;
  std::map<std::string, TimerRuntime> timers;  // by break id
  std::optional<std::int64_t> paused_until_epoch_ms;
  bool paused_indefinitely = false;
  double quiet_remaining_secs = 0.0;
  std::optional<std::string> priority_shield_break_id;
  // Kept by version 1 files only: read, turned into quiet time, never written.
  std::optional<std::int64_t> grace_until_epoch_ms;
  std::string last_saved_at;  // UTC, RFC 3339

  // The state of a first start, stamped with the current UTC time.
  static PersistedState defaults();
  static PersistedState defaults_at(std::int64_t epoch_ms);

  // Upgrades an older state and makes its references to breaks agree with
  // `settings`: one timer per configured break and nothing else, no shield or
  // fold naming a missing or disabled break. The legacy upgrade reads the UTC
  // clock; the second form takes that reading as `now_epoch_ms`.
  void normalize(const Settings& settings);
  void normalize(const Settings& settings, std::int64_t now_epoch_ms);

  std::string to_pretty_text() const;  // state.json, diagnostics
  static json::ReadResult<PersistedState> from_json_text(std::string_view text);

  friend bool operator==(const PersistedState&, const PersistedState&) = default;
};

}  // namespace zembo

namespace zembo::json {

template <>
struct RecordSpec<TimerRuntime> {
  static std::optional<std::string> no_fold() { return std::nullopt; }

  static constexpr std::string_view name = "TimerRuntime";
  static constexpr auto fields = std::tuple{
      field("activeElapsedSecs", &TimerRuntime::active_elapsed_secs),
      field("snoozedUntilEpochMs", &TimerRuntime::snoozed_until_epoch_ms),
      field("bundledInto", &TimerRuntime::bundled_into, &no_fold),
  };
};

// Written without the legacy grace end; read with it.
template <>
struct Codec<PersistedState> {
  static OrderedJson write(const PersistedState& state);
  static ReadResult<PersistedState> read(const JsonNode& node);
};

}  // namespace zembo::json
