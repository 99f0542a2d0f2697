#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zembo {

// A moment as the local clock shows it (the process's time zone, TZ).
struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 3;  // 0 = Monday .. 6 = Sunday
};

LocalDateTime to_local(std::int64_t epoch_ms);

// "%Y-%m-%d"
std::string local_date_text(std::int64_t epoch_ms);
// "%Y%m%d-%H%M%S"
std::string local_file_stamp(std::int64_t epoch_ms);
// "%Y-%m-%d %H:%M:%S.mmm", milliseconds truncated
std::string local_log_stamp(std::int64_t epoch_ms);
// "%-I:%M %p": 12 for hours 0 and 12, "AM"/"PM" whatever the locale says
std::string local_clock_12h(std::int64_t epoch_ms);

// The first instant of the next local day: its midnight, the earlier one when
// that midnight happens twice (clocks set back over it), or the moment the
// clocks jump to when they skip it (00:00 straight to 01:00). Nothing only
// when that day cannot be computed (beyond the range of the clock).
std::optional<std::int64_t> next_local_midnight(std::int64_t epoch_ms);

// UTC as RFC 3339 with the offset "+00:00" (never "Z") and the fewest of 0,
// 3, 6 or 9 fraction digits that hold the value exactly.
std::string rfc3339_utc_from_ms(std::int64_t epoch_ms);
std::string rfc3339_utc_from_ns(std::int64_t epoch_ns);

}  // namespace zembo
