// Pruning history older than the retention period.

#include "core/activity/activity_retention.h"

#include <chrono>
#include <cstdio>

#include "core/activity/activity_repository.h"
#include "core/time/local_time.h"

namespace zembo {

std::string retention_cutoff_date(std::int64_t now_ms, std::uint32_t retention_days) {
  using namespace std::chrono;
  const LocalDateTime today = to_local(now_ms);
  // Going through `sys_days` lets the subtraction cross months and years: 2026-03-15 minus 90 days
  // gives 2025-12-15.
  const year_month_day cutoff{
      sys_days{year{today.year} / month{static_cast<unsigned>(today.month)} / day{static_cast<unsigned>(today.day)}} -
      days{retention_days}};
  char text[16];
  (void)std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(cutoff.year()),
                      static_cast<unsigned>(cutoff.month()), static_cast<unsigned>(cutoff.day()));
  return text;
}

// The comparison is strict, so sessions dated on the cutoff itself stay. Sessions go first because
// their segments leave with them, which is what frees sources for the second statement.
ActivityResult<void> ActivityRepository::prune(std::uint32_t retention_days, std::int64_t now_ms) const {
  const std::string cutoff = retention_cutoff_date(now_ms, retention_days);
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  // Two statements on their own: a second call finishes what a failed one left.
  if (auto sessions =
          connection->execute("DELETE FROM activity_sessions WHERE local_date < ? AND status != 'active'", cutoff);
      !sessions) {
    return sessions;
  }
  // The null filter matters: in SQL, NOT IN over a list containing NULL is never true, so a single
  // sourceless segment would keep each unused source alive.
  return connection->execute(
      "DELETE FROM activity_sources WHERE id NOT IN "
      "(SELECT DISTINCT source_id FROM activity_segments WHERE source_id IS NOT NULL)");
}

}  // namespace zembo
