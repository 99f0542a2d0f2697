#pragma once

// Building the review of one session on a connection the caller holds.

#include <cstdint>
#include <string>

#include "core/activity/activity_repository.h"
#include "core/activity/activity_summaries.h"

namespace zembo {

// A source whose summed time in one session reaches this many seconds asks
// the user for a category; anything shorter is short activity.
inline constexpr double kQualifyingThresholdSecs = 180.0;

// The three queries of a review (per-source sums, sourceless sums, timeline),
// each seeing the database as it is when it runs: no transaction.
ActivityResult<SessionReview> build_review(SqliteConnection& connection, const ActivitySession& session);

// Sources of the session that qualify and have no category on any segment.
ActivityResult<std::int64_t> qualifying_unclassified_count(SqliteConnection& connection,
                                                           const std::string& session_id);

}  // namespace zembo
