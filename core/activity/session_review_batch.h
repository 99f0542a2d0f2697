#pragma once

#include <vector>

#include "core/activity/activity_review.h"

namespace zembo {

// The sums-only reviews of many sessions, in the order given. A long list
// is shared among a few threads, each reading on a connection of its own
// (the first on `connection`); every review is read exactly as one reader
// alone would read it, so the results do not depend on the split. Any
// reader's failure, the first one met, ends the batch and is its answer.
ActivityResult<std::vector<SessionReview>> review_sessions(const ActivityRepository& repository,
                                                           SqliteConnection& connection,
                                                           const std::vector<ActivitySession>& sessions);

}  // namespace zembo
