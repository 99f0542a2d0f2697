#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/activity_engine/desired_segment.h"

namespace zembo {

// The stretch of equal slices the engine is extending in memory; written to
// the database only when it ends or at a flush.
struct OpenSegment {
  DesiredSegment desired;                 // what opened it, category included
  std::optional<std::string> session_id;  // the session current when it opened
  std::int64_t started_at_ms = 0;
  double duration_secs = 0.0;
  double credited_secs = 0.0;

  friend bool operator==(const OpenSegment&, const OpenSegment&) = default;
};

}  // namespace zembo
