#pragma once

// A heavy but realistic activity history for measuring the store: many
// local days of full two-hour sessions over a few hundred programs and web
// pages, as the engine would have written them.

#include <cstdint>

#include "core/activity/activity_repository.h"

namespace zembo {

struct SampleHistoryShape {
  int days = 90;               // today and the days before it
  int sessions_per_day = 5;    // two active hours each: ten a day
  int segments_per_session = 830;
  int applications = 220;
  int web_pages = 80;          // browser sources with a protected title
  std::uint64_t seed = 20260315;
};

struct SampleHistorySize {
  std::int64_t sessions = 0;
  std::int64_t segments = 0;
  std::int64_t sources = 0;
};

// Fills an initialized, empty store. Days end at the local date of `now_ms`;
// the newest session is still active, every other one is complete, and
// about half the days are reviewed. Rules cover the busiest sources, so
// their segments carry a category.
ActivityResult<SampleHistorySize> write_sample_history(const ActivityRepository& repository,
                                                       const SampleHistoryShape& shape, std::int64_t now_ms);

}  // namespace zembo
