#pragma once

// Small rules the tick and the commands share.

#include <cstdint>

#include "core/settings/settings.h"
#include "core/state/persisted_state.h"
#include "core/state/saturating_math.h"

namespace zembo::scheduler_rules {

// Idle seconds after which the break "walk" counts as taken.
inline constexpr std::uint64_t kWalkCreditIdleSecs = 300;
inline constexpr std::string_view kWalkBreakId = "walk";
// Largest elapsed time one step credits; anything outside 0 to this credits 0.
inline constexpr double kMaxCreditSecs = 5.0;
// A due break folds into a more important one with at most this time left.
inline constexpr double kBundleLookAheadSecs = 240.0;
inline constexpr double kQuietAfterBreakSecs = 60.0;
inline constexpr double kQuietAfterSkipSecs = 180.0;
inline constexpr double kEndEarlyShare = 0.8;

// Interval minus elapsed active time, never below 0.
inline double remaining_secs(const BreakDefinition& b, double elapsed_secs) {
  const double left = static_cast<double>(b.interval_secs) - elapsed_secs;
  return left > 0.0 ? left : 0.0;
}

// From when a break that starts at `start` may be ended early.
inline std::int64_t end_early_at(std::int64_t start, std::uint64_t duration_secs) {
  const double offset = static_cast<double>(duration_secs) * 1000.0 * kEndEarlyShare;
  return saturating_add(start, truncate_to_i64(offset));
}

}  // namespace zembo::scheduler_rules
