// The dashboard of the last few local days: the sum of their session reviews.

#include "core/activity/activity_dashboard.h"

#include <algorithm>
#include <compare>
#include <unordered_map>

#include "core/activity/activity_retention.h"
#include "core/activity/session_review_batch.h"

namespace zembo {
namespace {

constexpr std::uint32_t kMaxDashboardDays = 90;

// A request for 0 days becomes 1 and 1000 becomes 90, so the subtraction of one day in
// build_dashboard can't wrap around.
std::uint32_t clamp_dashboard_days(std::uint32_t days) { return std::clamp(days, 1u, kMaxDashboardDays); }

// Qualifying activities merged per source: the first entry met (the newest
// session's) stands for the source, later ones only add their seconds.
class MergedActivities {
 public:
  void add(const ActivityAggregate& activity) {
    // The index offered is the position that push_back will fill next; for a source already known,
    // try_emplace leaves the stored index alone and the seconds go to that entry.
    const auto [known, inserted] = index_.try_emplace(activity.source.id, merged_.size());
    if (inserted) merged_.push_back(activity);
    else merged_[known->second].duration_secs += activity.duration_secs;
  }

  // Longest first; equal durations keep the order they were first met in.
  std::vector<ActivityAggregate> longest_first() && {
    // strong_order ranks every double, NaN included, so the comparison stays a valid ordering for
    // the sort.
    std::stable_sort(merged_.begin(), merged_.end(), [](const ActivityAggregate& a, const ActivityAggregate& b) {
      return std::strong_order(a.duration_secs, b.duration_secs) > 0;
    });
    // The explicit move is needed because a returned member would otherwise be copied; the object
    // is spent afterwards.
    return std::move(merged_);
  }

 private:
  std::vector<ActivityAggregate> merged_;
  std::unordered_map<std::int64_t, std::size_t> index_;
};

// Dates are compared as text, which matches calendar order for year-month-day strings. There is no
// upper bound, so sessions dated after today are included.
ActivityResult<std::vector<ActivitySession>> sessions_since(SqliteConnection& connection, const std::string& from) {
  auto statement = connection.query(std::string("SELECT ") + kSessionColumns +
                                        " FROM activity_sessions WHERE local_date >= ? ORDER BY started_at_ms DESC",
                                    from);
  if (!statement) return std::unexpected(std::move(statement.error()));
  std::vector<ActivitySession> sessions;
  auto read = statement->for_each_row([&](const SqliteStatement& row) { sessions.push_back(map_session(row)); });
  if (!read) return std::unexpected(std::move(read.error()));
  return sessions;
}

}  // namespace

// Loads the sessions in range, reviews them over the same connection and adds the reviews up in
// one pass. The first failing step ends the build with its error, and each_review may already have
// been called by then if the final count of pending reviews fails.
ActivityResult<ActivityDashboard> build_dashboard(const ActivityRepository& repository, std::uint32_t days,
                                                  std::int64_t now_ms, const SessionReviewVisitor& each_review) {
  ActivityDashboard dashboard;
  // The clamped value is what the caller gets back. Today counts as one of the days, so 7 days on
  // 2026-03-15 start at 2026-03-09.
  dashboard.range_days = clamp_dashboard_days(days);
  // Today and the days before it: the same calendar arithmetic as retention.
  const std::string from = retention_cutoff_date(now_ms, dashboard.range_days - 1);

  auto connection = repository.connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto sessions = sessions_since(*connection, from);
  if (!sessions) return std::unexpected(std::move(sessions.error()));
  auto reviews = review_sessions(repository, *connection, *sessions);
  if (!reviews) return std::unexpected(std::move(reviews.error()));

  // Added up in session order, newest first, whoever read the reviews.
  std::map<std::string, DailyActivitySummary> daily;
  MergedActivities activities;
  for (const SessionReview& review : *reviews) {
    const ActivitySession& session = review.session;
    dashboard.active_secs += session.active_secs;

    // The first session of a date creates an empty summary and later ones find it again, which is
    // why the date is filled in just below.
    DailyActivitySummary& day = daily.try_emplace(session.local_date).first->second;
    day.local_date = session.local_date;
    for (const auto& [key, secs] : review.category_totals) {
      dashboard.category_totals[key] += secs;
      day.category_totals[key] += secs;
      // Break time is counted twice on purpose of use: inside the category totals and as a figure
      // of its own.
      if (key == "break") dashboard.break_secs += secs;
    }
    // A session with another status, such as "active", adds its time but raises neither counter.
    if (session.status == "complete") ++day.completed_sessions;
    if (session.status == "partial") ++day.partial_sessions;
    for (const ActivityAggregate& activity : review.activities) activities.add(activity);
    // An empty visitor is skipped; calling an empty std::function would throw.
    if (each_review) each_review(review);
  }
  dashboard.sessions = std::move(*sessions);
  dashboard.activities = std::move(activities).longest_first();
  // The map is sorted by date, so the days come out oldest first, unlike the sessions. A date
  // without sessions gets no entry.
  for (auto& [date, day] : daily) dashboard.daily.push_back(std::move(day));

  // This count covers the whole database, not just the requested days.
  auto pending = repository.pending_reviews();
  if (!pending) return std::unexpected(std::move(pending.error()));
  dashboard.pending_reviews = *pending;
  return dashboard;
}

// The null pointer becomes an empty visitor, so this is the same build without the per-session
// callback.
ActivityResult<ActivityDashboard> ActivityRepository::dashboard(std::uint32_t days, std::int64_t now_ms) const {
  return build_dashboard(*this, days, now_ms, nullptr);
}

}  // namespace zembo
