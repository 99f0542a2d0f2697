#pragma once

// Building the reviews of sessions on a connection the caller holds.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/activity/activity_repository.h"
#include "core/activity/activity_summaries.h"

namespace zembo {

// A source whose summed time in one session reaches this many seconds asks
// the user for a category; anything shorter is short activity.
inline constexpr double kQualifyingThresholdSecs = 180.0;

// What a review holds. The dashboard and the exports use only the sums, so
// they skip the timeline, which is most of the rows.
enum class ReviewParts { whole, sums_only };

// The queries of a review, prepared once and run for one session after
// another on the same connection (which must outlive it). Each query sees
// the database as it is when it runs: there is no transaction.
class SessionReviewer {
 public:
  static ActivityResult<SessionReviewer> prepare(SqliteConnection& connection);

  // With sums_only, the timeline stays empty and shortSwitchCount 0.
  ActivityResult<SessionReview> review(const ActivitySession& session, ReviewParts parts = ReviewParts::whole);

 private:
  struct OpenedTitle {
    SqlBlob sealed;
    std::optional<std::string> title;
  };

  SessionReviewer(SqliteConnection& connection, SqliteStatement sums)
      : connection_(&connection), sums_(std::move(sums)) {}

  // Sources and sourceless buckets: activities, short time, totals.
  ActivityResult<void> add_sums(SessionReview& review);
  ActivityResult<void> add_timeline(SessionReview& review);
  // Opening a title reads the user's key; a source keeps its sealed title
  // for good, so each is opened once per reviewer.
  const std::optional<std::string>& title_of(std::int64_t source_id, SqlBlob sealed);

  SqliteConnection* connection_;
  SqliteStatement sums_;
  std::optional<SqliteStatement> timeline_;  // prepared on first need
  std::unordered_map<std::int64_t, OpenedTitle> titles_;
};

// The whole review of one session.
ActivityResult<SessionReview> build_review(SqliteConnection& connection, const ActivitySession& session);

// Sources of the session that qualify and have no category on any segment.
ActivityResult<std::int64_t> qualifying_unclassified_count(SqliteConnection& connection, const std::string& session_id);

}  // namespace zembo
