#pragma once

// Arithmetic on times and durations that may come from state.json. A corrupt
// or hostile file can hold any 64-bit value or float, so every step that turns
// such a value into another one clamps to the target's range instead of
// overflowing.

#include <cmath>
#include <cstdint>
#include <limits>

namespace zembo {

inline std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_add_overflow(a, b, &out)) return out;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

inline std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// `secs` × 1000 as milliseconds, held within the signed 64-bit range.
inline std::int64_t secs_to_ms(std::uint64_t secs) {
  constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1000);
  return secs > limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(secs) * 1000;
}

// A float cut to a whole number within the signed 64-bit range; NaN gives 0.
inline std::int64_t truncate_to_i64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a double; anything at or above it does not fit.
  if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// Seconds rounded up to a whole count: 0 for anything not above 0 (NaN
// included), the largest count for anything beyond it.
inline std::uint64_t ceil_to_u64(double secs) {
  if (!(secs > 0.0)) return 0;
  const double up = std::ceil(secs);
  // 2^64 is exact as a double; anything at or above it does not fit.
  if (up >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(up);
}

}  // namespace zembo
