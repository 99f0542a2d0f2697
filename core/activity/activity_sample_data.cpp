/*
 * Fills a store with generated activity in two stages. The sources and their rules go in first
 * through the repository's own calls, because segments need the resolved source ids. One
 * transaction on a separate connection then writes the sessions with their segments, from the
 * oldest day to today. A single random generator, seeded from the shape, runs through both stages,
 * so moving, adding or dropping a draw changes the values drawn after it.
 */
#include "core/activity/activity_sample_data.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/activity/activity_retention.h"
#include "core/activity/sqlite_transaction.h"
#include "core/activity/uuid_v4.h"

namespace zembo {
namespace {

constexpr std::int64_t kHourMs = 3'600'000;

// Segments are held in memory until the session row exists, as that row needs their sums. Without
// a `source_id` the segment is away or break time, with no credit and no classification.
struct SampleSegment {
  std::optional<std::int64_t> source_id;
  std::int64_t started_at_ms = 0;
  double secs = 0.0;
  double credited = 0.0;
  std::string bucket = "activity";
  std::optional<std::string> classification;
};

struct SampleSource {
  std::int64_t id = 0;
  std::optional<ActivityCategory> category;  // from the rule made for it, if any
};

// Applications come first in the result, so they hold the low indexes that the caller weights
// highest; with the default shape, indexes 0 to 219 are programs and 220 to 299 are pages.
ActivityResult<std::vector<SampleSource>> write_sources(const ActivityRepository& repository,
                                                        const SampleHistoryShape& shape, std::mt19937_64& random) {
  std::vector<SampleSource> sources;
  for (int i = 0; i < shape.applications + shape.web_pages; ++i) {
    ActivitySourceInput input;
    if (i < shape.applications) {
      input = {"program" + std::to_string(i) + ".exe", "Program " + std::to_string(i), std::nullopt, std::nullopt,
               ActivitySourceKind::application};
    } else {
      const int page = i - shape.applications;
      input = {"chrome.exe", "Google Chrome", "site" + std::to_string(page % 20) + ".example",
               "Page " + std::to_string(page) + ", with \"quotes\"", ActivitySourceKind::browser};
    }
    auto resolved = repository.resolve_source(input);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    sources.push_back({resolved->id, std::nullopt});
  }
  // The busiest tenth was reviewed once with "use next time".
  std::uniform_int_distribution<int> category(0, 3);
  // Integer division: 300 sources give 30 rules, and fewer than ten give none.
  for (std::size_t i = 0; i < sources.size() / 10; ++i) {
    const auto chosen = static_cast<ActivityCategory>(category(random));
    if (auto saved = repository.save_rule(sources[i].id, chosen, false, 0); !saved) {
      return std::unexpected(std::move(saved.error()));
    }
    sources[i].category = chosen;
  }
  return sources;
}

}  // namespace

ActivityResult<SampleHistorySize> write_sample_history(const ActivityRepository& repository,
                                                       const SampleHistoryShape& shape, std::int64_t now_ms) {
  std::mt19937_64 random(shape.seed);
  auto sources = write_sources(repository, shape, random);
  if (!sources) return std::unexpected(std::move(sources.error()));

  auto connection = repository.connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  SampleHistorySize size{0, 0, static_cast<std::int64_t>(sources->size())};
  // One transaction spares a commit per row, which matters at 90 * 5 * 830 = 373,500 segments, and
  // a failure keeps no partial set of sessions. Sources and rules written before it stay.
  auto written = run_in_transaction(*connection, [&]() -> ActivityResult<void> {
    auto session_row = connection->prepare(
        "INSERT INTO activity_sessions (id, local_date, started_at_ms, ended_at_ms, active_secs, status, "
        "review_status) VALUES (?, ?, ?, ?, ?, ?, ?)");
    auto segment_row = connection->prepare(
        "INSERT INTO activity_segments (session_id, source_id, started_at_ms, ended_at_ms, duration_secs, "
        "credited_secs, bucket, classification) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    if (!session_row) return std::unexpected(std::move(session_row.error()));
    if (!segment_row) return std::unexpected(std::move(segment_row.error()));

    // Popularity falls off like a power law: a few programs take most time.
    std::vector<double> weights;
    weights.reserve(sources->size());
    for (std::size_t i = 0; i < sources->size(); ++i) {
      // The first weights are 1, 0.47 and 0.30; the distribution scales them to sum to one.
      weights.push_back(1.0 / std::pow(static_cast<double>(i + 1), 1.1));
    }
    std::discrete_distribution<std::size_t> pick_source(weights.begin(), weights.end());
    std::exponential_distribution<double> segment_secs(1.0 / 8.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The credit an average segment must bring to reach the target: two hours over 830 segments is
    // about 8.7 seconds.
    const double credited_per_segment = kSessionTargetSecs / shape.segments_per_session;

    for (int day = shape.days - 1; day >= 0; --day) {
      const std::string date = retention_cutoff_date(now_ms, static_cast<std::uint32_t>(day));
      // With five sessions a day, today's start 10, 8, 6, 4 and 2 hours before `now_ms`.
      const std::int64_t day_start = now_ms - day * 24 * kHourMs - 10 * kHourMs;
      // Day 0 is even, so today is left unreviewed.
      const bool reviewed_day = day % 2 == 1;
      for (int n = 0; n < shape.sessions_per_day; ++n) {
        const bool active = day == 0 && n == shape.sessions_per_day - 1;
        auto uuid = random_uuid_v4();
        if (!uuid) return std::unexpected(ActivityError::data(uuid.error()));
        const std::string id = uuid_text(*uuid);
        const std::int64_t started = day_start + n * 2 * kHourMs;
        std::vector<SampleSegment> segments;
        std::int64_t at = started;
        double credited_total = 0.0;
        for (int k = 0; k < shape.segments_per_session; ++k) {
          // One segment in forty is time away or a break, with no source.
          SampleSegment segment;
          const SampleSource& source = (*sources)[pick_source(random)];
          if (unit(random) < 0.025) {
            segment.secs = 30.0 + 200.0 * unit(random);
            segment.bucket = unit(random) < 0.5 ? "away" : "break";
          } else {
            segment.source_id = source.id;
            // Sums of one-second slices measured by a real clock: rarely whole.
            segment.secs = 1.0 + segment_secs(random);
            // Credit stops at twice the average share: with 8.7 seconds as the share, a 30-second
            // segment earns about 17.3 and a 5-second one all 5.
            segment.credited = std::min(segment.secs, credited_per_segment * 2.0);
            // A rule's category wins; without one, segments of a reviewed day are neutral and
            // others stay unclassified.
            if (source.category) segment.classification = std::string(category_text(*source.category));
            else if (reviewed_day) segment.classification = "neutral";
          }
          segment.started_at_ms = at;
          at += static_cast<std::int64_t>(segment.secs * 1000.0);
          credited_total += segment.credited;
          segments.push_back(std::move(segment));
        }

        // SQLite refuses new bindings on a statement that has run until it is reset.
        session_row->reset();
        const std::optional<std::int64_t> ended = active ? std::nullopt : std::optional<std::int64_t>(at);
        if (auto bound =
                session_row->bind_all(id, date, started, ended, std::min(credited_total, kSessionTargetSecs),
                                      active ? "active" : "complete", reviewed_day && !active ? "reviewed" : "pending");
            !bound) {
          return bound;
        }
        // The session must be in before its segments, whose `session_id` refers to it.
        if (auto ran = session_row->run(); !ran) return ran;
        for (const SampleSegment& segment : segments) {
          segment_row->reset();
          // The same truncation to whole milliseconds as in the loop above, so each end equals the
          // next segment's start: 8.6789 seconds advance both by 8678 ms.
          const auto ended_at = segment.started_at_ms + static_cast<std::int64_t>(segment.secs * 1000.0);
          if (auto bound = segment_row->bind_all(id, segment.source_id, segment.started_at_ms, ended_at, segment.secs,
                                                 segment.credited, segment.bucket, segment.classification);
              !bound) {
            return bound;
          }
          if (auto ran = segment_row->run(); !ran) return ran;
          ++size.segments;
        }
        ++size.sessions;
      }
    }
    return {};
  });
  if (!written) return std::unexpected(std::move(written.error()));
  return size;
}

}  // namespace zembo
