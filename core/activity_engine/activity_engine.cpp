/*
 * Turns observations into stored sessions and segments. tick cuts the elapsed time to a slice,
 * asks desired_segment what it belongs to and hands both to apply_slice, which grows the open
 * segment and, for credited time, the session in memory. flush moves that state into the
 * repository, and tick flushes before it closes a session. Errors are returned at once, and a
 * session whose close failed stays in memory for the next tick to close.
 */
#include "core/activity_engine/activity_engine.h"

#include <algorithm>
#include <utility>

#include "core/activity_engine/engine_rows.h"

namespace zembo {
namespace {

// Milliseconds of `secs` seconds, cut toward zero.
std::int64_t whole_ms(double secs) { return static_cast<std::int64_t>(secs * 1000.0); }

}  // namespace

ActivityEngine::ActivityEngine(ActivityRepository repository, ActivitySettings settings, bool paused,
                               std::optional<ActivitySession> session)
    : repository_(std::move(repository)),
      settings_(std::move(settings)),
      paused_(paused),
      session_(std::move(session)) {}

ActivityResult<ActivityEngine> ActivityEngine::create(ActivityRepository repository, ActivitySettings settings,
                                                      std::int64_t now_ms, const std::string& today) {
  auto paused = repository.tracking_paused();
  if (!paused) return std::unexpected(std::move(paused.error()));
  auto active = repository.active_session();
  if (!active) return std::unexpected(std::move(active.error()));

  std::optional<ActivitySession> session = std::move(*active);
  // The date alone decides: a full session of today is still taken up, and the first counted tick
  // completes it. When closing an older one fails, no engine is created.
  if (session && session->local_date != today) {
    session->status = "partial";
    session->ended_at_epoch_ms = now_ms;
    if (auto written = repository.update_session(*session); !written) return std::unexpected(written.error());
    session.reset();
  }
  return ActivityEngine(std::move(repository), std::move(settings), *paused, std::move(session));
}

ActivityResult<std::vector<ActivityEvent>> ActivityEngine::tick(const ActivityTick& t) {
  // Written so that a non-finite elapsed time is ignored as well.
  if (!(t.elapsed_secs <= kMaxTickElapsedSecs)) return {};
  // 3.4 s counts as 2.0, and a negative time becomes 0. A step without a slice returns before the
  // date check, so it closes no session either.
  const double slice = std::clamp(t.elapsed_secs, 0.0, kMaxSliceSecs);
  if (slice <= 0.0) return {};

  std::vector<ActivityEvent> events;
  const std::int64_t now = t.now_epoch_ms;

  // A full session is still held only when its closing write failed before
  // (in this run or the last one); close it before anything else is counted.
  if (session_ && session_->active_secs >= kSessionTargetSecs) {
    if (auto closed = complete_session(now, events); !closed) return std::unexpected(std::move(closed.error()));
  }

  // Runs before desired_segment, so a step with nothing to track still closes the old day's
  // session. The slice itself then counts for the new date.
  if (session_ && session_->local_date != t.local_date) {
    if (auto flushed = flush(now); !flushed) return std::unexpected(std::move(flushed.error()));
    if (auto closed = close_session("partial", now); !closed) return std::unexpected(std::move(closed.error()));
    events.push_back(ActivityEvent{ActivityEvent::Flushed{}});
  }

  auto desired = desired_segment(t);
  if (!desired) return std::unexpected(std::move(desired.error()));
  const bool credited = *desired && (*desired)->credited;

  // With 7199.5 s in the session and a slice of 2.0, remaining is 0.5 and rest 1.5. The first part
  // ends at now - 1500 and fills the session; the second ends at now and opens the next one with
  // 1.5 s. A slice that fits exactly takes the other branch.
  const double remaining = session_ ? std::max(0.0, kSessionTargetSecs - session_->active_secs) : kSessionTargetSecs;
  if (credited && slice > remaining && remaining > 0.0) {
    const double rest = slice - remaining;
    if (auto applied = apply_slice(*desired, remaining, now - whole_ms(rest), t.local_date); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
    if (auto closed = complete_session(now, events); !closed) return std::unexpected(std::move(closed.error()));
    if (auto applied = apply_slice(*desired, rest, now, t.local_date); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
  } else {
    if (auto applied = apply_slice(*desired, slice, now, t.local_date); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
    if (credited && session_ && session_->active_secs >= kSessionTargetSecs) {
      if (auto closed = complete_session(now, events); !closed) return std::unexpected(std::move(closed.error()));
    }
  }

  // Added after apply_slice, because opening a segment flushes and zeroes the counter; the opening
  // slice must still count. One-second steps in one program thus write at the 15th.
  secs_since_flush_ += slice;
  if (secs_since_flush_ >= kFlushIntervalSecs) {
    if (auto flushed = flush(now); !flushed) return std::unexpected(std::move(flushed.error()));
    events.push_back(ActivityEvent{ActivityEvent::Flushed{}});
  }
  return events;
}

ActivityResult<std::optional<DesiredSegment>> ActivityEngine::desired_segment(const ActivityTick& t) {
  if (!tracking_is_on(settings_)) return std::optional<DesiredSegment>{};
  if (auto system = system_segment(t, settings_, paused_)) return system;

  // system_segment answers for every observation without a program.
  const ActivitySourceInput& input = *t.source;
  std::string key = memory_key(input);
  auto cached = source_cache_.find(key);
  if (cached == source_cache_.end()) {
    // A failed lookup is not cached, so the next step asks again.
    auto resolved = repository_.resolve_source(input);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    cached = source_cache_.emplace(key, std::move(*resolved)).first;
  }
  return std::optional<DesiredSegment>{activity_segment(input, key, cached->second)};
}

ActivityResult<void> ActivityEngine::apply_slice(const std::optional<DesiredSegment>& desired, double secs,
                                                 std::int64_t slice_ms, const std::string& local_date) {
  if (secs <= 0.0) return {};
  if (!desired) return flush(slice_ms);

  // The row is stored before session_ is set, so a failed insert leaves no session in memory that
  // the store does not have. This slice reaches the row only with a later flush.
  if (desired->credited && !session_) {
    auto created = new_active_session(local_date, slice_ms);
    if (!created) return std::unexpected(std::move(created.error()));
    if (auto inserted = insert_session_row(repository_, *created); !inserted) return inserted;
    session_ = std::move(*created);
  }

  // Uncredited time starts no session, so a segment may open without an id, and flush discards it.
  // Comparing ids as well as keys keeps such a segment from running on into a session.
  std::optional<std::string> session_id;
  if (session_) session_id = session_->id;
  if (!open_segment_ || open_segment_->desired.key != desired->key || open_segment_->session_id != session_id) {
    if (auto flushed = flush(slice_ms); !flushed) return flushed;
    // slice_ms is the end of the slice, so the start lies before it: 1.0 s ending at 61000 starts
    // at 60000.
    open_segment_ = OpenSegment{*desired, std::move(session_id), slice_ms - whole_ms(secs), 0.0, 0.0};
  }

  open_segment_->duration_secs += secs;
  if (desired->credited) {
    open_segment_->credited_secs += secs;
    session_->active_secs = std::min(session_->active_secs + secs, kSessionTargetSecs);
  }
  return {};
}

// Empties the member before writing, so the next slice opens a new segment whatever the writes
// return.
ActivityResult<void> ActivityEngine::flush(std::int64_t now_ms) {
  std::optional<OpenSegment> segment = std::exchange(open_segment_, std::nullopt);
  if (segment && segment->duration_secs > 0.0 && segment->session_id) {
    if (auto written = write_segment(std::move(*segment), now_ms); !written) return written;
  }
  if (session_) {
    if (auto written = repository_.update_session(*session_); !written) return written;
  }
  secs_since_flush_ = 0.0;
  return {};
}

ActivityResult<void> ActivityEngine::write_segment(OpenSegment segment, std::int64_t now_ms) {
  auto inserted = insert_segment_row(repository_, *segment.session_id, segment, now_ms);
  if (!inserted) return std::unexpected(std::move(inserted.error()));
  // False means that the source row was not there, which is not an error yet. A segment without
  // input names no program that could be resolved again.
  if (*inserted) return {};
  if (!segment.desired.input) return std::unexpected(ActivityError::database("the segment's source row is gone"));

  // Pruning removes every source no stored segment uses, which includes one
  // whose only time is still in memory here. Resolving the program again
  // makes its row anew; the cache takes the new row for the next steps.
  const ActivitySourceInput& input = *segment.desired.input;
  auto resolved = repository_.resolve_source(input);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  segment.desired.source_id = resolved->id;
  source_cache_.insert_or_assign(memory_key(input), std::move(*resolved));
  inserted = insert_segment_row(repository_, *segment.session_id, segment, now_ms);
  if (!inserted) return std::unexpected(std::move(inserted.error()));
  if (!*inserted) {
    return std::unexpected(ActivityError::database("the segment's source was removed again while it was written"));
  }
  return {};
}

// Needs a held session. The changes go into a copy, so after a failed write session_ is still
// active and the close can be tried again.
ActivityResult<ActivitySession> ActivityEngine::close_session(const std::string& status, std::int64_t now_ms) {
  ActivitySession closed = *session_;
  closed.status = status;
  closed.ended_at_epoch_ms = now_ms;
  if (auto written = repository_.update_session(closed); !written) return std::unexpected(written.error());
  session_.reset();
  return closed;
}

ActivityResult<void> ActivityEngine::complete_session(std::int64_t now_ms, std::vector<ActivityEvent>& events) {
  if (auto flushed = flush(now_ms); !flushed) return flushed;
  auto closed = close_session("complete", now_ms);
  if (!closed) return std::unexpected(std::move(closed.error()));
  events.push_back(ActivityEvent{ActivityEvent::SessionCompleted{std::move(*closed)}});
  return {};
}

ActivityResult<void> ActivityEngine::pause(std::int64_t now_ms) { return set_paused(true, now_ms); }

ActivityResult<void> ActivityEngine::resume(std::int64_t now_ms) { return set_paused(false, now_ms); }

// The flush keeps time before and after the switch out of one segment; when it fails, the pause
// stays as it was.
ActivityResult<void> ActivityEngine::set_paused(bool paused, std::int64_t now_ms) {
  if (auto flushed = flush(now_ms); !flushed) return flushed;
  paused_ = paused;
  return repository_.set_tracking_paused(paused);
}

// Only the review count is read from the store. The active seconds come from memory and may be
// ahead of the session's row until the next flush.
ActivityResult<TrackingStatus> ActivityEngine::status() const {
  auto pending = repository_.pending_reviews();
  if (!pending) return std::unexpected(std::move(pending.error()));
  TrackingStatus status;
  status.consented = settings_.consented;
  status.enabled = settings_.enabled;
  status.paused = paused_;
  status.status = tracking_status_text(status.consented, status.enabled, status.paused);
  if (session_) {
    status.current_session_id = session_->id;
    status.current_session_active_secs = session_->active_secs;
  }
  status.session_target_secs = kSessionTargetSecs;
  status.pending_reviews = *pending;
  return status;
}

// The order is the precedence: without consent the other two flags do not matter.
std::string tracking_status_text(bool consented, bool enabled, bool paused) {
  if (!consented) return "Consent required";
  if (!enabled) return "Tracking off";
  if (paused) return "Tracking paused";
  return "Tracking activity";
}

}  // namespace zembo
