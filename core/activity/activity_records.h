/*
 * Holds the plain value types that carry activity data between the SQLite store and the pages, and
 * ties each of them to its JSON form. The store's row readers and the review code fill the
 * structs; the json codec then walks the matching RecordSpec, a tuple pairing each key with a
 * member pointer, to write one out or, for a review answer, to read one in. The structs check
 * nothing themselves, so category and status rules are kept by the code that reads and writes the
 * rows. A member missing from its RecordSpec would not reach the JSON, so struct and tuple have to
 * change together.
 */
#pragma once

// The activity records the pages see: command answers, event payloads and,
// for the dashboard and what it holds, the JSON export. Members are declared
// in the order their keys are written; empty optionals are written as null.

#include <cstdint>
#include <optional>
#include <string>

#include "core/activity/activity_category.h"
#include "core/activity/activity_source_kind.h"
#include "core/json/json_codec.h"

namespace zembo {

// The credited seconds that close a session as complete.
inline constexpr double kSessionTargetSecs = 7200.0;

// The application or browser page that time is booked to. Filled by position, and `executable`,
// `domain` and `title` share one type, so swapping two of them here would still compile and mix up
// their values.
struct ActivitySource {
  std::int64_t id = 0;
  ActivitySourceKind kind = ActivitySourceKind::application;
  std::optional<std::string> executable;  // lower-case file name as stored
  std::string name;
  std::optional<std::string> domain;
  std::optional<std::string> title;  // decrypted for display; none when absent or unreadable

  friend bool operator==(const ActivitySource&, const ActivitySource&) = default;
};

// One stretch of time in a session's timeline. `read_segment` fills it by position in the column
// order of the timeline query; the two epoch values and the two seconds values share types, so a
// reordering would swap them without a compile error.
struct ActivitySegment {
  std::int64_t id = 0;
  std::string session_id;
  std::optional<std::int64_t> source_id;  // none for system time
  std::int64_t started_at_epoch_ms = 0;
  std::int64_t ended_at_epoch_ms = 0;
  // The length that review thresholds are measured against, both for one segment and summed per
  // source; `credited_secs` plays no part there.
  double duration_secs = 0.0;
  double credited_secs = 0.0;
  std::string bucket;  // "activity", "away", "break", "private", "tracking-paused"
  // None when the row has no classification or holds a text `parse_activity_category` does not
  // know.
  std::optional<ActivityCategory> category;

  friend bool operator==(const ActivitySegment&, const ActivitySegment&) = default;
};

// The summed time of one source. `read_aggregate` builds it with `qualifying` false, and
// `add_sums` sets it to true once the total has reached the threshold; a shorter source goes into
// the short-activity sum and is not listed.
struct ActivityAggregate {
  ActivitySource source;
  double duration_secs = 0.0;
  std::optional<ActivityCategory> category;
  bool qualifying = false;

  friend bool operator==(const ActivityAggregate&, const ActivityAggregate&) = default;
};

struct ActivitySession {
  std::string id;  // version-4 UUID, hyphenated lower case
  // Zero-padded year-month-day, such as "2026-03-15". Pruning compares it as text, which matches
  // date order only because of the padding.
  std::string local_date;
  std::int64_t started_at_epoch_ms = 0;
  std::optional<std::int64_t> ended_at_epoch_ms;  // none while active
  double active_secs = 0.0;
  // Texts, not enumerations: they carry whatever the row holds.
  std::string status;         // "active", "complete", "partial"
  std::string review_status;  // "pending", "reviewed"

  friend bool operator==(const ActivitySession&, const ActivitySession&) = default;
};

// A remembered category for a source, or for a whole domain as in matcher
// "browser-domain:example.org" with `domain_wide` true.
struct ClassificationRule {
  std::int64_t id = 0;
  ActivitySourceKind source_kind = ActivitySourceKind::application;
  std::string matcher;  // a source identity, or "browser-domain:" + domain
  std::string display_name;
  ActivityCategory category = ActivityCategory::neutral;
  bool domain_wide = false;
  std::int64_t created_at_epoch_ms = 0;

  friend bool operator==(const ClassificationRule&, const ClassificationRule&) = default;
};

// What the pages show about tracking right now. The last two members may be left out of an
// initializer: the target then stays at 7200.0 and the pending count at 0.
struct TrackingStatus {
  bool consented = false;
  bool enabled = false;
  bool paused = false;
  std::string status;  // "Consent required", "Tracking off", "Tracking paused", "Tracking activity"
  std::optional<std::string> current_session_id;
  double current_session_active_secs = 0.0;
  double session_target_secs = kSessionTargetSecs;
  std::uint64_t pending_reviews = 0;

  friend bool operator==(const TrackingStatus&, const TrackingStatus&) = default;
};

// One answer of a review, read from the pages' arguments.
struct SessionClassification {
  // Any 64-bit integer reads, negative ones included; whether the source belongs to the session is
  // checked when the review is completed.
  std::int64_t source_id = 0;
  ActivityCategory category = ActivityCategory::neutral;
  // Also saves the category as a rule for the source.
  bool use_next_time = false;
  // Passed on to the rule, so it has no effect while `use_next_time` is false.
  bool domain_wide = false;

  friend bool operator==(const SessionClassification&, const SessionClassification&) = default;
};

}  // namespace zembo

namespace zembo::json {

// Keys are camel case and part of what the pages read, so renaming a member is harmless but
// renaming its key is not.
template <>
struct RecordSpec<ActivitySource> {
  static constexpr std::string_view name = "ActivitySource";
  static constexpr auto fields = std::tuple{
      field("id", &ActivitySource::id),
      field("kind", &ActivitySource::kind),
      field("executable", &ActivitySource::executable),
      field("name", &ActivitySource::name),
      field("domain", &ActivitySource::domain),
      field("title", &ActivitySource::title),
  };
};

template <>
struct RecordSpec<ActivitySegment> {
  static constexpr std::string_view name = "ActivitySegment";
  static constexpr auto fields = std::tuple{
      field("id", &ActivitySegment::id),
      field("sessionId", &ActivitySegment::session_id),
      field("sourceId", &ActivitySegment::source_id),
      field("startedAtEpochMs", &ActivitySegment::started_at_epoch_ms),
      field("endedAtEpochMs", &ActivitySegment::ended_at_epoch_ms),
      field("durationSecs", &ActivitySegment::duration_secs),
      field("creditedSecs", &ActivitySegment::credited_secs),
      field("bucket", &ActivitySegment::bucket),
      field("category", &ActivitySegment::category),
  };
};

template <>
struct RecordSpec<ActivityAggregate> {
  static constexpr std::string_view name = "ActivityAggregate";
  static constexpr auto fields = std::tuple{
      field("source", &ActivityAggregate::source),
      field("durationSecs", &ActivityAggregate::duration_secs),
      field("category", &ActivityAggregate::category),
      field("qualifying", &ActivityAggregate::qualifying),
  };
};

template <>
struct RecordSpec<ActivitySession> {
  static constexpr std::string_view name = "ActivitySession";
  static constexpr auto fields = std::tuple{
      field("id", &ActivitySession::id),
      field("localDate", &ActivitySession::local_date),
      field("startedAtEpochMs", &ActivitySession::started_at_epoch_ms),
      field("endedAtEpochMs", &ActivitySession::ended_at_epoch_ms),
      field("activeSecs", &ActivitySession::active_secs),
      field("status", &ActivitySession::status),
      field("reviewStatus", &ActivitySession::review_status),
  };
};

template <>
struct RecordSpec<ClassificationRule> {
  static constexpr std::string_view name = "ClassificationRule";
  static constexpr auto fields = std::tuple{
      field("id", &ClassificationRule::id),
      field("sourceKind", &ClassificationRule::source_kind),
      field("matcher", &ClassificationRule::matcher),
      field("displayName", &ClassificationRule::display_name),
      field("category", &ClassificationRule::category),
      field("domainWide", &ClassificationRule::domain_wide),
      field("createdAtEpochMs", &ClassificationRule::created_at_epoch_ms),
  };
};

template <>
struct RecordSpec<TrackingStatus> {
  static constexpr std::string_view name = "TrackingStatus";
  static constexpr auto fields = std::tuple{
      field("consented", &TrackingStatus::consented),
      field("enabled", &TrackingStatus::enabled),
      field("paused", &TrackingStatus::paused),
      field("status", &TrackingStatus::status),
      field("currentSessionId", &TrackingStatus::current_session_id),
      field("currentSessionActiveSecs", &TrackingStatus::current_session_active_secs),
      field("sessionTargetSecs", &TrackingStatus::session_target_secs),
      field("pendingReviews", &TrackingStatus::pending_reviews),
  };
};

template <>
struct RecordSpec<SessionClassification> {
  // Shows up in reader errors, as in "struct SessionClassification with 4 elements".
  static constexpr std::string_view name = "SessionClassification";
  // The order counts for input too: the array form [12,"neutral",true,false] is matched to the
  // members by position, and a missing key is reported for the first absent member in this order.
  static constexpr auto fields = std::tuple{
      field("sourceId", &SessionClassification::source_id),
      field("category", &SessionClassification::category),
      field("useNextTime", &SessionClassification::use_next_time),
      field("domainWide", &SessionClassification::domain_wide),
  };
};

}  // namespace zembo::json
