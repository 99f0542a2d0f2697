#pragma once

#include <cstdint>
#include <functional>

#include "core/activity/activity_repository.h"

namespace zembo {

// Called with the review of each session of a dashboard, newest first. The
// reviews hold sums only: no timeline.
using SessionReviewVisitor = std::function<void(const SessionReview&)>;

// The dashboard of `ActivityRepository::dashboard`, also handing each
// session's review to `each_review`, so an export needs no second pass.
ActivityResult<ActivityDashboard> build_dashboard(const ActivityRepository& repository, std::uint32_t days,
                                                  std::int64_t now_ms, const SessionReviewVisitor& each_review);

}  // namespace zembo
