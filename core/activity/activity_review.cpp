// Reviews of sessions: building them, completing them and classifying one
// activity at a time.

#include "core/activity/activity_review.h"

#include "core/activity/activity_rules.h"
#include "core/activity/sqlite_transaction.h"
#include "core/protect/data_protection.h"
#include "core/text/unicode_text.h"

namespace zembo {
namespace {

// One pass over the session's segments gives both the time per source and
// the time per bucket of segments without one. Summing before the join
// keeps the sort behind the grouping on small rows; a source's columns
// depend on its id alone, so its group is the same as when grouping by all
// of them. The left join keeps the sourceless groups; a source id without
// its row (never, while foreign keys hold) is dropped as an inner join would.
constexpr const char* kSessionSumsSql =
    "SELECT t.source_id, s.id, s.kind, s.executable, s.display_name, s.domain, s.encrypted_title, "
    "t.total, t.category, t.bucket "
    "FROM (SELECT source_id, CASE WHEN source_id IS NULL THEN bucket END AS bucket, "
    "SUM(duration_secs) AS total, MAX(classification) AS category "
    "FROM activity_segments WHERE session_id = ?1 GROUP BY 1, 2) t "
    "LEFT JOIN activity_sources s ON s.id = t.source_id "
    "ORDER BY t.total DESC";

// `read_segment` reads these columns by number, so a change to the list has to be made there as
// well.
constexpr const char* kTimelineSql =
    "SELECT id, session_id, source_id, started_at_ms, ended_at_ms, duration_secs, credited_secs, bucket, "
    "classification FROM activity_segments WHERE session_id = ?1 ORDER BY started_at_ms ASC";

// A stored title only ever shows when it opens with this user's key and is
// text; anything else is as if no title had been kept.
std::optional<std::string> readable_title(const SqlBlob& sealed) {
  auto opened = protect::unprotect_data(sealed);
  if (!opened) return std::nullopt;
  std::string title(opened->begin(), opened->end());
  // The title ends up in JSON, which is UTF-8 text, so bytes that are not valid UTF-8 cannot be
  // passed on.
  if (!is_valid_utf8(title)) return std::nullopt;
  return title;
}

// A null column and a text that is no known category both come back as none, so the caller treats
// either as unclassified.
std::optional<ActivityCategory> stored_category(const SqliteStatement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return parse_activity_category(row.text_at(column));
}

// Columns of a row of kSessionSumsSql.
enum SumColumn {
  // Counts up from 0 in step with the SELECT list. The first two look alike but differ: this one
  // comes from the segments and is null for time without a source, while `kSourceId` comes from
  // the join and is null when no source row was found.
  kSegmentSourceId,
  kSourceId,
  kKind,
  kExecutable,
  kName,
  kDomain,
  kSealedTitle,
  kTotal,
  kCategory,
  kBucket
};

// Everything of a source's sum but the title, which only qualifying
// activities need.
ActivityAggregate read_aggregate(const SqliteStatement& row) {
  // An unknown kind falls back to application instead of failing the whole review. The title stays
  // empty here; `add_sums` fills it in later.
  ActivitySource source{
      row.int64_at(kSourceId),
      parse_source_kind(row.text_at(kKind)).value_or(ActivitySourceKind::application),
      row.optional_text_at(kExecutable),
      row.text_at(kName),
      row.optional_text_at(kDomain),
      std::nullopt,
  };
  return ActivityAggregate{std::move(source), row.double_at(kTotal), stored_category(row, kCategory), false};
}

// The numbers are column positions in `kTimelineSql`.
ActivitySegment read_segment(const SqliteStatement& row) {
  return ActivitySegment{
      row.int64_at(0),  row.text_at(1),   row.optional_int64_at(2), row.int64_at(3),         row.int64_at(4),
      row.double_at(5), row.double_at(6), row.text_at(7),           stored_category(row, 8),
  };
}

// The categoryTotals key of a bucket of time that has no source.
std::string sourceless_key(const std::string& bucket) {
  // The one bucket whose key differs from its stored text.
  if (bucket == "private") return "privateActivity";
  return bucket;  // "away", "break", "tracking-paused" and anything else keep their own text
}

// Two layers of result: an error means the query failed, an empty optional means there is no such
// session. Callers turn the latter into their own refusal.
ActivityResult<std::optional<ActivitySession>> find_session(SqliteConnection& connection,
                                                            const std::string& session_id) {
  auto row = connection.query_first(std::string("SELECT ") + kSessionColumns + " FROM activity_sessions WHERE id = ?",
                                    session_id);
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::optional<ActivitySession>{};
  return map_session(**row);
}

// Reads the status alone, since completing a review needs nothing else of the row. An unknown id
// gives an empty optional, as in `find_session`.
ActivityResult<std::optional<std::string>> session_status(SqliteConnection& connection, const std::string& session_id) {
  auto row = connection.query_first("SELECT status FROM activity_sessions WHERE id = ?", session_id);
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::optional<std::string>{};
  return (*row)->text_at(0);
}

// Works in both directions: a session already marked reviewed goes back to "pending" if a
// qualifying source still has no category. It has to run after the segments were updated, because
// it counts what is stored at that moment.
ActivityResult<void> mark_reviewed_when_complete(SqliteConnection& connection, const std::string& session_id) {
  auto unclassified = qualifying_unclassified_count(connection, session_id);
  if (!unclassified) return std::unexpected(std::move(unclassified.error()));
  return connection.execute("UPDATE activity_sessions SET review_status = ? WHERE id = ?",
                            *unclassified == 0 ? "reviewed" : "pending", session_id);
}

// Sets the category on all of the source's segments in this session and leaves other sessions
// alone. Matching no segment is not an error here; `complete_session_review` looks at `changes()`
// to find that out.
ActivityResult<void> classify_segments(SqliteConnection& connection, const std::string& session_id,
                                       std::int64_t source_id, ActivityCategory category) {
  return connection.execute("UPDATE activity_segments SET classification = ? WHERE session_id = ? AND source_id = ?",
                            category_text(category), session_id, source_id);
}

}  // namespace

// Compiles the sums query once so that it can serve many sessions in a row. The reviewer goes on
// using the connection it is given, which therefore has to outlive it.
ActivityResult<SessionReviewer> SessionReviewer::prepare(SqliteConnection& connection) {
  auto sums = connection.prepare(kSessionSumsSql);
  if (!sums) return std::unexpected(std::move(sums.error()));
  return SessionReviewer(connection, std::move(*sums));
}

ActivityResult<SessionReview> SessionReviewer::review(const ActivitySession& session, ReviewParts parts) {
  SessionReview review;
  review.session = session;
  if (auto summed = add_sums(review); !summed) return std::unexpected(std::move(summed.error()));
  // For other parts the timeline stays empty and the short-switch count is not computed, which
  // saves a query per session.
  if (parts == ReviewParts::whole) {
    if (auto listed = add_timeline(review); !listed) return std::unexpected(std::move(listed.error()));
  }
  return review;
}

// Sorts each summed row into one of three places: time without a source, short activity, or a
// listed qualifying activity. Rows arrive with the largest total first, so `activities` ends up in
// that order.
ActivityResult<void> SessionReviewer::add_sums(SessionReview& review) {
  // SQLite refuses to bind parameters on a statement that is still partway through its rows, so
  // the run for the previous session has to be reset first.
  sums_.reset();
  if (auto bound = sums_.bind_all(review.session.id); !bound) return bound;
  // Held back until the loop is done. If a qualifying source classified as break has 600 seconds
  // and the break bucket 300, "break" ends at 900.
  std::vector<std::pair<std::string, double>> sourceless;
  auto summed = sums_.for_each_row([&](const SqliteStatement& row) {
    if (row.is_null(kSegmentSourceId)) {
      sourceless.emplace_back(row.text_at(kBucket), row.double_at(kTotal));
      return;
    }
    if (row.is_null(kSourceId)) return;
    ActivityAggregate aggregate = read_aggregate(row);
    // A total exactly at the threshold qualifies. `qualifying_unclassified_count` uses >= on the
    // same constant; the two must stay in step, or a review could be refused over an activity it
    // does not list.
    if (aggregate.duration_secs < kQualifyingThresholdSecs) {
      review.short_activity_secs += aggregate.duration_secs;
      return;
    }
    aggregate.qualifying = true;
    // Done after short activities have returned, so no title is decrypted for a source that will
    // not be shown.
    if (!row.is_null(kSealedTitle)) aggregate.source.title = title_of(aggregate.source.id, row.blob_at(kSealedTitle));
    if (aggregate.category) {
      review.category_totals[std::string(category_text(*aggregate.category))] += aggregate.duration_secs;
    } else {
      review.category_totals["unclassified"] += aggregate.duration_secs;
      // Counts sources, not segments: one unclassified source with five segments adds 1.
      ++review.pending_count;
    }
    review.activities.push_back(std::move(aggregate));
  });
  if (!summed) return summed;
  // The key is left out, not written as zero, when there was no short activity.
  if (review.short_activity_secs > 0.0) review.category_totals["shortActivity"] = review.short_activity_secs;
  // Sourceless time adds up after the sources, so break-classified time and
  // the break bucket share the key "break".
  for (const auto& [bucket, secs] : sourceless) review.category_totals[sourceless_key(bucket)] += secs;
  return {};
}

ActivityResult<void> SessionReviewer::add_timeline(SessionReview& review) {
  // The timeline query is compiled on first use and kept, so a reviewer asked for sums alone does
  // not pay for it.
  if (!timeline_) {
    auto prepared = connection_->prepare(kTimelineSql);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    timeline_.emplace(std::move(*prepared));
  }
  timeline_->reset();
  if (auto bound = timeline_->bind_all(review.session.id); !bound) return bound;
  return timeline_->for_each_row([&](const SqliteStatement& row) {
    ActivitySegment segment = read_segment(row);
    // Judged by the single segment, unlike the sums. A source visited often but briefly can
    // qualify by its total while each of its visits counts as a short switch. Time without a
    // source is not a switch.
    if (segment.source_id && segment.duration_secs < kQualifyingThresholdSecs) ++review.short_switch_count;
    review.timeline.push_back(std::move(segment));
  });
}

// Remembers opened titles by source id, so a source that appears in many sessions is decrypted
// once. The sealed bytes are kept and compared, so a title stored anew under the same id is opened
// again. A title that cannot be opened is remembered too, as none. The returned reference points
// into the cache, and a later call for the same source may change what it refers to, so copy it at
// once.
const std::optional<std::string>& SessionReviewer::title_of(std::int64_t source_id, SqlBlob sealed) {
  auto known = titles_.find(source_id);
  if (known == titles_.end() || known->second.sealed != sealed) {
    // Has to come before the next line, which moves `sealed` away.
    std::optional<std::string> title = readable_title(sealed);
    known = titles_.insert_or_assign(source_id, OpenedTitle{std::move(sealed), std::move(title)}).first;
  }
  return known->second.title;
}

// For a single review. The reviewer and its title cache end with the call, so nothing is reused
// between calls.
ActivityResult<SessionReview> build_review(SqliteConnection& connection, const ActivitySession& session) {
  auto reviewer = SessionReviewer::prepare(connection);
  if (!reviewer) return std::unexpected(std::move(reviewer.error()));
  return reviewer->review(session);
}

// Counts the sources that still block a review. MAX skips nulls, so it is null only when none of
// the source's segments has a classification; one classified segment is enough to take the source
// off the count. Many short segments can add up to a qualifying source, because the threshold
// applies to their sum.
ActivityResult<std::int64_t> qualifying_unclassified_count(SqliteConnection& connection,
                                                           const std::string& session_id) {
  auto row = connection.query_first(
      "SELECT count(*) FROM (SELECT source_id FROM activity_segments "
      "WHERE session_id = ?1 AND source_id IS NOT NULL GROUP BY source_id "
      "HAVING SUM(duration_secs) >= ?2 AND MAX(classification) IS NULL)",
      session_id, kQualifyingThresholdSecs);
  if (!row) return std::unexpected(std::move(row.error()));
  return *row ? (*row)->int64_at(0) : 0;
}

// Works for a session of any status, the active one included, since the status is not looked at.
ActivityResult<SessionReview> ActivityRepository::session_review(const std::string& session_id) const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto session = find_session(*connection, session_id);
  if (!session) return std::unexpected(std::move(session.error()));
  if (!*session) return std::unexpected(ActivityError::data("Activity session not found"));
  return build_review(*connection, **session);
}

ActivityResult<std::optional<SessionReview>> ActivityRepository::current_session_review() const {
  auto session = active_session();
  if (!session) return std::unexpected(std::move(session.error()));
  // Having no active session is a normal answer, so this returns an empty optional where
  // `session_review` would give an error.
  if (!*session) return std::optional<SessionReview>{};
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto review = build_review(*connection, **session);
  if (!review) return std::unexpected(std::move(review.error()));
  return std::optional<SessionReview>(std::move(*review));
}

// Returning an error from the lambda is what undoes the writes, so each refusal below also takes
// back the answers and rules applied before it.
ActivityResult<void> ActivityRepository::complete_session_review(
    const std::string& session_id, const std::vector<SessionClassification>& classifications,
    std::int64_t now_ms) const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  return run_in_transaction(*connection, [&]() -> ActivityResult<void> {
    auto status = session_status(*connection, session_id);
    if (!status) return std::unexpected(std::move(status.error()));
    if (!*status) return std::unexpected(ActivityError::data("Activity session not found"));
    // Checked before anything is written.
    if (**status == "active") {
      return std::unexpected(ActivityError::data("The current session can be reviewed after it is complete"));
    }

    // Answers apply in the given order, so if a source appears twice the later category stays.
    for (const SessionClassification& answer : classifications) {
      if (auto set = classify_segments(*connection, session_id, answer.source_id, answer.category); !set) return set;
      // Must directly follow the update, as it reports the most recent statement. SQLite counts
      // matched rows even when the value stays the same, so giving the same category again is not
      // refused.
      if (connection->changes() == 0) {
        return std::unexpected(ActivityError::data("An activity no longer belongs to this session"));
      }
      if (answer.use_next_time) {
        if (auto saved =
                save_rule_for_source(*connection, answer.source_id, answer.category, answer.domain_wide, now_ms);
            !saved) {
          return saved;
        }
      }
    }

    // Counted after the answers, on the same connection, so it sees them. With three qualifying
    // sources, one classified earlier and one answered now, the count is 1 and the review is
    // refused.
    auto unclassified = qualifying_unclassified_count(*connection, session_id);
    if (!unclassified) return std::unexpected(std::move(unclassified.error()));
    if (*unclassified >= 1) {
      return std::unexpected(ActivityError::data("Choose a category for every meaningful activity"));
    }
    return connection->execute("UPDATE activity_sessions SET review_status = 'reviewed' WHERE id = ?", session_id);
  });
}

// Unlike completing a review, this accepts a partial state: other activities may remain
// unclassified, and the session is then "pending" instead of the call failing.
ActivityResult<void> ActivityRepository::classify_activity(const std::string& session_id, std::int64_t source_id,
                                                           ActivityCategory category, bool use_next_time,
                                                           bool domain_wide, std::int64_t now_ms) const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  return run_in_transaction(*connection, [&]() -> ActivityResult<void> {
    // `changes()` is not consulted here, so a source without segments in the session is no refusal
    // and the steps below still run.
    if (auto set = classify_segments(*connection, session_id, source_id, category); !set) return set;
    if (use_next_time) {
      if (auto saved = save_rule_for_source(*connection, source_id, category, domain_wide, now_ms); !saved) {
        return saved;
      }
    }
    // Last, so that the count includes the category just set. Sharing the transaction keeps the
    // review status from disagreeing with the segments if a step fails.
    return mark_reviewed_when_complete(*connection, session_id);
  });
}

}  // namespace zembo
