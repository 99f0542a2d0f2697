#pragma once

// The review of one session and the dashboard of a range of days. Their
// categoryTotals maps are written with keys in ascending byte order.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/activity/activity_records.h"

namespace zembo {

using CategoryTotals = std::map<std::string, double>;

struct SessionReview {
  ActivitySession session;
  std::vector<ActivityAggregate> activities;  // qualifying sources
  std::vector<ActivitySegment> timeline;
  CategoryTotals category_totals;
  double short_activity_secs = 0.0;
  std::uint64_t short_switch_count = 0;
  std::uint64_t pending_count = 0;

  friend bool operator==(const SessionReview&, const SessionReview&) = default;
};

struct DailyActivitySummary {
  std::string local_date;
  CategoryTotals category_totals;
  std::uint64_t completed_sessions = 0;
  std::uint64_t partial_sessions = 0;

  friend bool operator==(const DailyActivitySummary&, const DailyActivitySummary&) = default;
};

struct ActivityDashboard {
  std::uint32_t range_days = 0;
  std::vector<ActivitySession> sessions;
  std::vector<ActivityAggregate> activities;
  CategoryTotals category_totals;
  std::vector<DailyActivitySummary> daily;
  std::uint64_t pending_reviews = 0;
  double active_secs = 0.0;
  double break_secs = 0.0;

  friend bool operator==(const ActivityDashboard&, const ActivityDashboard&) = default;
};

}  // namespace zembo

namespace zembo::json {

template <>
struct RecordSpec<SessionReview> {
  static constexpr std::string_view name = "SessionReview";
  static constexpr auto fields = std::tuple{
      field("session", &SessionReview::session),
      field("activities", &SessionReview::activities),
      field("timeline", &SessionReview::timeline),
      field("categoryTotals", &SessionReview::category_totals),
      field("shortActivitySecs", &SessionReview::short_activity_secs),
      field("shortSwitchCount", &SessionReview::short_switch_count),
      field("pendingCount", &SessionReview::pending_count),
  };
};

template <>
struct RecordSpec<DailyActivitySummary> {
  static constexpr std::string_view name = "DailyActivitySummary";
  static constexpr auto fields = std::tuple{
      field("localDate", &DailyActivitySummary::local_date),
      field("categoryTotals", &DailyActivitySummary::category_totals),
      field("completedSessions", &DailyActivitySummary::completed_sessions),
      field("partialSessions", &DailyActivitySummary::partial_sessions),
  };
};

template <>
struct RecordSpec<ActivityDashboard> {
  static constexpr std::string_view name = "ActivityDashboard";
  static constexpr auto fields = std::tuple{
      field("rangeDays", &ActivityDashboard::range_days),
      field("sessions", &ActivityDashboard::sessions),
      field("activities", &ActivityDashboard::activities),
      field("categoryTotals", &ActivityDashboard::category_totals),
      field("daily", &ActivityDashboard::daily),
      field("pendingReviews", &ActivityDashboard::pending_reviews),
      field("activeSecs", &ActivityDashboard::active_secs),
      field("breakSecs", &ActivityDashboard::break_secs),
  };
};

}  // namespace zembo::json
