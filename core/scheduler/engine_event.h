#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/json_value.h"
#include "core/scheduler/runtime_snapshot.h"

namespace zembo {

// What one step or command of the scheduler reports; the shell applies the
// events of a list in their order.
struct EngineEvent {
  struct WarningShown {
    BreakWarning warning;
    friend bool operator==(const WarningShown&, const WarningShown&) = default;
  };
  struct BreakStarted {
    ActiveBreak active_break;
    friend bool operator==(const BreakStarted&, const BreakStarted&) = default;
  };
  // `automatic` only when the idle walk credit completed the break.
  struct BreakCompleted {
    std::string break_id;
    bool automatic = false;
    friend bool operator==(const BreakCompleted&, const BreakCompleted&) = default;
  };
  struct BreakSkipped {
    std::string break_id;
    friend bool operator==(const BreakSkipped&, const BreakSkipped&) = default;
  };
  struct BreakSnoozed {
    std::string break_id;
    std::uint64_t minutes = 0;
    friend bool operator==(const BreakSnoozed&, const BreakSnoozed&) = default;
  };
  struct BreakBundled {
    std::string break_id;
    std::string into_break_id;
    friend bool operator==(const BreakBundled&, const BreakBundled&) = default;
  };
  struct PriorityShieldStarted {
    std::string break_id;
    friend bool operator==(const PriorityShieldStarted&, const PriorityShieldStarted&) = default;
  };
  struct PriorityShieldReleased {
    std::string break_id;
    friend bool operator==(const PriorityShieldReleased&, const PriorityShieldReleased&) = default;
  };
  // A completed break counts for these enabled breaks of lower priority.
  struct BreaksCovered {
    std::string break_id;
    std::vector<std::string> covered_break_ids;  // settings order
    friend bool operator==(const BreaksCovered&, const BreaksCovered&) = default;
  };
  struct CloseWarning {
    friend bool operator==(const CloseWarning&, const CloseWarning&) = default;
  };
  struct CloseOverlays {
    friend bool operator==(const CloseOverlays&, const CloseOverlays&) = default;
  };
  struct AppPaused {
    std::string label;  // "15 minutes", "1 hour", "rest of day", "until resumed"
    friend bool operator==(const AppPaused&, const AppPaused&) = default;
  };
  struct AppResumed {
    friend bool operator==(const AppResumed&, const AppResumed&) = default;
  };

  using Variant = std::variant<WarningShown, BreakStarted, BreakCompleted, BreakSkipped, BreakSnoozed, BreakBundled,
                               PriorityShieldStarted, PriorityShieldReleased, BreaksCovered, CloseWarning,
                               CloseOverlays, AppPaused, AppResumed>;

  // One journal line: its kind and its payload (keys sorted).
  struct LogParts {
    std::string kind;
    json::JsonValue payload;
    friend bool operator==(const LogParts&, const LogParts&) = default;
  };

  Variant value;

  template <class T>
    requires std::constructible_from<Variant, T&&>
  EngineEvent(T&& event) : value(std::forward<T>(event)) {}  // implicit: each alternative is an event

  // Nothing for the two close events, which leave no journal line.
  std::optional<LogParts> log_parts() const;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }

  friend bool operator==(const EngineEvent&, const EngineEvent&) = default;
};

}  // namespace zembo
