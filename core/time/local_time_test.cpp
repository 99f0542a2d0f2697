#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "core/time/local_time.h"

namespace zembo {
namespace {

// Runs a test body under a POSIX TZ rule and puts the old zone back.
class TimeZone {
 public:
  explicit TimeZone(const char* rule) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// 2026-03-04 (a Wednesday) 13:05:09.123 UTC
constexpr std::int64_t kWednesday = 1772629509123;

TEST(LocalTime, FormatsInTheLocalZone) {
  TimeZone zone("XXX-2");  // two hours east of UTC
  EXPECT_EQ(local_date_text(kWednesday), "2026-03-04");
  EXPECT_EQ(local_file_stamp(kWednesday), "20260304-150509");
  EXPECT_EQ(local_log_stamp(kWednesday), "2026-03-04 15:05:09.123");
  EXPECT_EQ(local_clock_12h(kWednesday), "3:05 PM");
  EXPECT_EQ(to_local(kWednesday).weekday, 2);
  const std::int64_t midnight_utc = 1772582400000;  // 2026-03-04 00:00 UTC = 02:00 local
  EXPECT_EQ(local_clock_12h(midnight_utc - 2 * 3600 * 1000), "12:00 AM");
  EXPECT_EQ(local_clock_12h(midnight_utc + 10 * 3600 * 1000), "12:00 PM");
  EXPECT_EQ(local_clock_12h(midnight_utc - 2 * 3600 * 1000 - 1), "11:59 PM");
  EXPECT_EQ(local_log_stamp(-1), "1970-01-01 01:59:59.999");
}

TEST(LocalTime, Rfc3339UsesFewestExactFractionDigits) {
  EXPECT_EQ(rfc3339_utc_from_ms(kWednesday), "2026-03-04T13:05:09.123+00:00");
  EXPECT_EQ(rfc3339_utc_from_ms(kWednesday - 123), "2026-03-04T13:05:09+00:00");
  EXPECT_EQ(rfc3339_utc_from_ms(kWednesday - 3), "2026-03-04T13:05:09.120+00:00");
  EXPECT_EQ(rfc3339_utc_from_ns(1'000'000'001), "1970-01-01T00:00:01.000000001+00:00");
  EXPECT_EQ(rfc3339_utc_from_ns(1'000'001'000), "1970-01-01T00:00:01.000001+00:00");
  EXPECT_EQ(rfc3339_utc_from_ms(-1), "1969-12-31T23:59:59.999+00:00");
}

TEST(LocalTime, ExtremeInstantsDoNotOverflow) {
  // Runtime state files are outside input: any 64-bit time must be safe.
  for (const std::int64_t ms : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_GE(to_local(ms).millisecond, 0);
    EXPECT_FALSE(rfc3339_utc_from_ms(ms).empty());
    EXPECT_FALSE(rfc3339_utc_from_ns(ms).empty());
    EXPECT_FALSE(local_log_stamp(ms).empty());
  }
}

TEST(LocalTime, NextMidnightAcrossClockChanges) {
  {
    TimeZone zone("UTC0");
    EXPECT_EQ(next_local_midnight(kWednesday), 1772668800000);
    EXPECT_EQ(next_local_midnight(1772668800000), 1772668800000 + 86400000) << "from midnight itself, the next one";
  }
  {
    // Clocks jump from 00:00 to 01:00 on the third Sunday of October: that
    // midnight does not exist and Sunday begins at 01:00.
    TimeZone zone("XST3XDT,M10.3.0/0,M2.3.0/0");
    const std::int64_t saturday_noon = 1792249200000;  // 2026-10-17 12:00 local (15:00 UTC)
    EXPECT_EQ(local_date_text(saturday_noon), "2026-10-17");
    const auto sunday = next_local_midnight(saturday_noon);
    ASSERT_TRUE(sunday.has_value());
    EXPECT_EQ(*sunday, saturday_noon + 12 * 3600 * 1000) << "01:00 at UTC-2";
    EXPECT_EQ(local_date_text(*sunday), "2026-10-18");
    EXPECT_EQ(local_date_text(*sunday - 1), "2026-10-17");
  }
  {
    // Clocks go back from 01:00 to 00:00 on the third Sunday of February: the
    // midnight happens twice and the earlier one counts.
    TimeZone zone("XST3XDT,M10.3.0/0,M2.3.0/1");
    const std::int64_t saturday_noon = 1771077600000;  // 2026-02-14 12:00 local DST (UTC-2)
    EXPECT_EQ(local_date_text(saturday_noon), "2026-02-14");
    const auto midnight = next_local_midnight(saturday_noon);
    ASSERT_TRUE(midnight.has_value());
    EXPECT_EQ(*midnight, saturday_noon + 12 * 3600 * 1000) << "the first 00:00, still at UTC-2";
  }
  {
    TimeZone zone("UTC0");
    EXPECT_FALSE(next_local_midnight(std::numeric_limits<std::int64_t>::max()).has_value())
        << "a day past the end of the clock cannot be computed";
  }
}

}  // namespace
}  // namespace zembo
