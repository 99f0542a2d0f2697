#include "core/time/local_time.h"

#include <cstdio>
#include <ctime>
#include <limits>

namespace zembo {
namespace {

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  std::int64_t q = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --q;
  return q;
}

// g++ 12 has no <format>; every text here is a handful of fixed-width numbers.
template <class... Args>
std::string printf_text(const char* pattern, Args... args) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The remainder of a floor division, always in 0..divisor-1, without the
// multiplication back that overflows near the ends of the 64-bit range.
std::int64_t floor_mod(std::int64_t value, std::int64_t divisor) {
  const std::int64_t r = value % divisor;
  return r < 0 ? r + divisor : r;
}

std::tm local_tm(std::int64_t epoch_ms) {
  const std::time_t seconds = static_cast<std::time_t>(floor_div(epoch_ms, 1000));
  std::tm tm{};
  // Cannot fail: whole seconds of a 64-bit millisecond count stay within the years an int holds.
  (void)localtime_r(&seconds, &tm);
  return tm;
}

}  // namespace

LocalDateTime to_local(std::int64_t epoch_ms) {
  const std::tm tm = local_tm(epoch_ms);
  LocalDateTime out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.millisecond = static_cast<int>(floor_mod(epoch_ms, 1000));
  out.weekday = (tm.tm_wday + 6) % 7;
  return out;
}

std::string local_date_text(std::int64_t epoch_ms) {
  const LocalDateTime t = to_local(epoch_ms);
  return printf_text("%04d-%02d-%02d", t.year, t.month, t.day);
}

std::string local_file_stamp(std::int64_t epoch_ms) {
  const LocalDateTime t = to_local(epoch_ms);
  return printf_text("%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string local_log_stamp(std::int64_t epoch_ms) {
  const LocalDateTime t = to_local(epoch_ms);
  return printf_text("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute, t.second,
                     t.millisecond);
}

std::string local_clock_12h(std::int64_t epoch_ms) {
  const LocalDateTime t = to_local(epoch_ms);
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  return printf_text("%d:%02d %s", hour12, t.minute, t.hour < 12 ? "AM" : "PM");
}

namespace {

constexpr std::int64_t kLatestWholeSecond = std::numeric_limits<std::int64_t>::max() / 1000;

// The local time of a whole second, or nothing when the system cannot say.
std::optional<std::tm> local_tm_of_second(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  return tm;
}

bool is_later_day(const std::tm& a, const std::tm& day) {
  if (a.tm_year != day.tm_year) return a.tm_year > day.tm_year;
  if (a.tm_mon != day.tm_mon) return a.tm_mon > day.tm_mon;
  return a.tm_mday > day.tm_mday;
}

// The first second whose local date is after `today`'s, searched within the
// next two days: where the clocks jump over midnight (from 23:59:59 straight
// to 01:00), the next day begins with the jump.
std::optional<std::int64_t> first_second_of_next_day(std::int64_t epoch_ms, const std::tm& today) {
  std::int64_t before = floor_div(epoch_ms, 1000);  // still today
  if (before > kLatestWholeSecond - 2 * 86'400) return std::nullopt;
  std::int64_t after = before + 2 * 86'400;
  const auto last = local_tm_of_second(after);
  if (!last || !is_later_day(*last, today)) return std::nullopt;
  while (after - before > 1) {
    const std::int64_t middle = before + (after - before) / 2;
    const auto tm = local_tm_of_second(middle);
    if (!tm) return std::nullopt;
    (is_later_day(*tm, today) ? after : before) = middle;
  }
  return after;
}

}  // namespace

std::optional<std::int64_t> next_local_midnight(std::int64_t epoch_ms) {
  const auto now = local_tm_of_second(floor_div(epoch_ms, 1000));
  if (!now) return std::nullopt;
  const std::tm& today = *now;
  std::optional<std::int64_t> earliest;
  // glibc moves a time the clock skips to a neighbouring one without saying
  // so, so each guess is only kept when it reads back as that very midnight.
  for (int isdst : {0, 1}) {
    std::tm candidate{};
    candidate.tm_year = today.tm_year;
    candidate.tm_mon = today.tm_mon;
    candidate.tm_mday = today.tm_mday + 1;
    candidate.tm_isdst = isdst;
    std::tm normal = candidate;
    normal.tm_isdst = -1;
    if (timegm(&normal) == -1) continue;  // normalises the date fields only
    const int want_year = normal.tm_year, want_mon = normal.tm_mon, want_mday = normal.tm_mday;
    const std::time_t seconds = mktime(&candidate);
    if (seconds == static_cast<std::time_t>(-1) || seconds > kLatestWholeSecond) continue;
    std::tm back{};
    if (localtime_r(&seconds, &back) == nullptr) continue;
    if (back.tm_year != want_year || back.tm_mon != want_mon || back.tm_mday != want_mday || back.tm_hour != 0 ||
        back.tm_min != 0 || back.tm_sec != 0) {
      continue;
    }
    const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
    if (ms > epoch_ms && (!earliest || ms < *earliest)) earliest = ms;
  }
  if (earliest) return earliest;
  const auto jump = first_second_of_next_day(epoch_ms, today);
  if (!jump) return std::nullopt;
  return *jump * 1000;
}

namespace {

std::string rfc3339_utc(std::int64_t seconds, std::int64_t nanos) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // Cannot fail: the seconds of a 64-bit millisecond or nanosecond count stay within the years an int holds.
  (void)gmtime_r(&t, &tm);
  std::string fraction;
  if (nanos % 1'000'000 == 0) {
    if (nanos != 0) fraction = printf_text(".%03lld", static_cast<long long>(nanos / 1'000'000));
  } else if (nanos % 1'000 == 0) {
    fraction = printf_text(".%06lld", static_cast<long long>(nanos / 1'000));
  } else {
    fraction = printf_text(".%09lld", static_cast<long long>(nanos));
  }
  return printf_text("%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec) +
         fraction + "+00:00";
}

}  // namespace

std::string rfc3339_utc_from_ns(std::int64_t epoch_ns) {
  return rfc3339_utc(floor_div(epoch_ns, 1'000'000'000), floor_mod(epoch_ns, 1'000'000'000));
}

std::string rfc3339_utc_from_ms(std::int64_t epoch_ms) {
  return rfc3339_utc(floor_div(epoch_ms, 1000), floor_mod(epoch_ms, 1000) * 1'000'000);
}

}  // namespace zembo
