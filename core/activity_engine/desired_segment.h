#pragma once

// What one observation asks the engine to record, and the pieces of the
// decision that need no database: tracking on or off, the system buckets in
// their order of precedence, excluded programs and the source cache key.

#include <cstdint>
#include <optional>
#include <string>

#include "core/activity/activity_category.h"
#include "core/activity/activity_tick.h"
#include "core/activity/resolved_source.h"
#include "core/settings/settings.h"

namespace zembo {

struct DesiredSegment {
  std::optional<std::int64_t> source_id;  // none for system time
  std::string key;                        // equal keys extend the open segment
  std::string bucket;  // "activity", "away", "break", "private", "tracking-paused"
  bool credited = false;
  std::optional<ActivityCategory> category;
  // The observed program behind an activity segment, so that its source can
  // be resolved again should pruning remove the row before the segment is
  // written; none for system time.
  std::optional<ActivitySourceInput> input;

  friend bool operator==(const DesiredSegment&, const DesiredSegment&) = default;
};

// Nothing is recorded unless the user both consented and switched tracking on.
bool tracking_is_on(const ActivitySettings& settings);

// The cache key of an observed input: kind, executable and domain with ASCII
// letters lower-cased, and the title as observed, joined by "|". Untrimmed.
std::string memory_key(const ActivitySourceInput& input);

// Whether an entry of `excluded_apps` equals the executable or the name,
// ignoring ASCII case only; entries and input are compared as stored.
bool is_excluded_app(const ActivitySettings& settings, const ActivitySourceInput& input);

// The segment of an observation when it is system time, first match wins:
// paused, break running, away (locked, no program, idle at the cutoff or
// beyond), private (an excluded program). None when it is the program's own
// activity, which needs the program's source row.
std::optional<DesiredSegment> system_segment(const ActivityTick& tick, const ActivitySettings& settings, bool paused);

// The segment of a program's own activity once its source is resolved.
DesiredSegment activity_segment(const ActivitySourceInput& input, const std::string& memory_key,
                                const ResolvedSource& source);

}  // namespace zembo
