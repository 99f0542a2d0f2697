#pragma once

// The two rows the engine itself inserts: a new session and a finished
// segment. Each opens its own connection through the repository.

#include <cstdint>
#include <string>

#include "core/activity/activity_records.h"
#include "core/activity/activity_repository.h"
#include "core/activity_engine/open_segment.h"

namespace zembo {

// A session that starts now: a fresh random id, no end, nothing credited yet.
ActivityResult<ActivitySession> new_active_session(const std::string& local_date, std::int64_t started_at_ms);

// Inserts the session's row with 0 active seconds, 'active' and 'pending'.
ActivityResult<void> insert_session_row(const ActivityRepository& repository, const ActivitySession& session);

// Inserts a segment that belongs to a session, ending at the later of
// `ended_at_ms` and its start. Answers false, having written nothing, when
// the segment names a source whose row no longer exists.
ActivityResult<bool> insert_segment_row(const ActivityRepository& repository, const std::string& session_id,
                                        const OpenSegment& segment, std::int64_t ended_at_ms);

}  // namespace zembo
