#pragma once

// The in-memory tracker of the activity journal. Each observation becomes a
// slice of at most two seconds, added to the open segment; credited slices
// fill sessions of two active hours. Most steps touch no database: rows are
// written when a session starts, a segment ends, every 15 counted seconds and
// when a session closes. Not thread-safe: the shell owns it behind a lock.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/activity/activity_records.h"
#include "core/activity/activity_repository.h"
#include "core/activity/activity_tick.h"
#include "core/activity/resolved_source.h"
#include "core/activity_engine/desired_segment.h"
#include "core/activity_engine/open_segment.h"
#include "core/settings/settings.h"

namespace zembo {

// A step whose elapsed time is above this counts nothing at all.
inline constexpr double kMaxTickElapsedSecs = 5.0;
// The most one step counts.
inline constexpr double kMaxSliceSecs = 2.0;
// Counted seconds between two periodic writes.
inline constexpr double kFlushIntervalSecs = 15.0;

class ActivityEngine {
 public:
  // Reads the tracking pause and takes up the newest active session when it
  // belongs to `today`; one of an earlier date is closed as partial at `now`.
  static ActivityResult<ActivityEngine> create(ActivityRepository repository, ActivitySettings settings,
                                               std::int64_t now_ms, const std::string& today);

  // One observation. Events come in the order they happened: Flushed for a
  // change of day, SessionCompleted, Flushed for the periodic write.
  ActivityResult<std::vector<ActivityEvent>> tick(const ActivityTick& tick);

  // Writes the open segment (when it belongs to a session and has time) and
  // the current session's row.
  ActivityResult<void> flush(std::int64_t now_ms);

  // Both write the open segment first, then remember the choice across
  // restarts. The in-memory flag changes even when storing it fails.
  ActivityResult<void> pause(std::int64_t now_ms);
  ActivityResult<void> resume(std::int64_t now_ms);

  // Writes the open segment, deletes the whole stored history and forgets
  // the current session and every cached source; the pause stays as it is.
  // When the deletion stops part-way, what it already removed is forgotten
  // too, so tracking goes on in a new session rather than into rows that no
  // longer exist.
  ActivityResult<void> delete_history(std::int64_t now_ms);

  ActivityResult<TrackingStatus> status() const;
  std::optional<ActivitySession> current_session() const { return session_; }

  void update_settings(ActivitySettings settings) { settings_ = std::move(settings); }
  // Makes the next observation of every program look its source and rule up again.
  void clear_source_cache() { source_cache_.clear(); }

  const ActivityRepository& repository() const { return repository_; }

 private:
  ActivityEngine(ActivityRepository repository, ActivitySettings settings, bool paused,
                 std::optional<ActivitySession> session);

  ActivityResult<std::optional<DesiredSegment>> desired_segment(const ActivityTick& tick);
  ActivityResult<void> apply_slice(const std::optional<DesiredSegment>& desired, double secs, std::int64_t slice_ms,
                                   const std::string& local_date);
  // Writes the session closed with `status` and lets it go only once that
  // write succeeded, so no session is left "active" in the store beside a
  // newer one.
  ActivityResult<ActivitySession> close_session(const std::string& status, std::int64_t now_ms);
  ActivityResult<void> complete_session(std::int64_t now_ms, std::vector<ActivityEvent>& events);
  ActivityResult<void> set_paused(bool paused, std::int64_t now_ms);
  // Inserts a finished segment. When its source row was pruned meanwhile,
  // the program is resolved again and the segment written under the new row.
  ActivityResult<void> write_segment(OpenSegment segment, std::int64_t now_ms);
  // After a deletion that stopped part-way: drops the cached sources and the
  // session when its row is gone.
  void forget_deleted_rows();

  ActivityRepository repository_;
  ActivitySettings settings_;
  bool paused_ = false;
  std::optional<ActivitySession> session_;
  std::optional<OpenSegment> open_segment_;
  std::unordered_map<std::string, ResolvedSource> source_cache_;
  double secs_since_flush_ = 0.0;
};

// "Consent required", "Tracking off", "Tracking paused" or "Tracking activity".
std::string tracking_status_text(bool consented, bool enabled, bool paused);

}  // namespace zembo
