#include "core/activity/session_review_batch.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

namespace zembo {
namespace {

// Enough to hide most of a 90-day range's reading on a desktop machine
// without crowding it; a short range is read by one thread.
constexpr std::size_t kMaxReaders = 4;
constexpr std::size_t kSessionsPerReader = 32;

std::size_t reader_count(std::size_t sessions) {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(sessions / kSessionsPerReader, 1, std::min(kMaxReaders, cores));
}

class ReviewBatch {
 public:
  ReviewBatch(const ActivityRepository& repository, const std::vector<ActivitySession>& sessions)
      : repository_(repository), sessions_(sessions), results_(sessions.size()) {}

  // Claims sessions in list order until none is left or one failed, so every
  // session before a failed one has been claimed too.
  void read_on(SqliteConnection& connection) {
    auto reviewer = SessionReviewer::prepare(connection);
    for (std::size_t i = next_++; i < sessions_.size() && !failed_; i = next_++) {
      results_[i] = reviewer ? reviewer->review(sessions_[i], ReviewParts::sums_only)
                             : ActivityResult<SessionReview>(std::unexpected(reviewer.error()));
      if (!*results_[i]) failed_ = true;
    }
  }

  void read_on_own_connection() {
    auto connection = repository_.connect();
    if (connection) {
      read_on(*connection);
      return;
    }
    // Without a connection this reader takes one session, to report why.
    const std::size_t i = next_++;
    if (i < sessions_.size()) {
      results_[i] = std::unexpected(connection.error());
      failed_ = true;
    }
  }

  ActivityResult<std::vector<SessionReview>> results() && {
    std::vector<SessionReview> reviews;
    reviews.reserve(results_.size());
    for (auto& result : results_) {
      // Sessions after a failure may be left unread; the failure comes first.
      if (!result) break;
      if (!*result) return std::unexpected(std::move(result->error()));
      reviews.push_back(std::move(**result));
    }
    return reviews;
  }

 private:
  const ActivityRepository& repository_;
  const std::vector<ActivitySession>& sessions_;
  std::vector<std::optional<ActivityResult<SessionReview>>> results_;
  std::atomic<std::size_t> next_ = 0;
  std::atomic<bool> failed_ = false;
};

}  // namespace

ActivityResult<std::vector<SessionReview>> review_sessions(const ActivityRepository& repository,
                                                           SqliteConnection& connection,
                                                           const std::vector<ActivitySession>& sessions) {
  ReviewBatch batch(repository, sessions);
  {
    std::vector<std::jthread> helpers;
    for (std::size_t n = 1; n < reader_count(sessions.size()); ++n) {
      try {
        helpers.emplace_back([&batch] { batch.read_on_own_connection(); });
      } catch (const std::system_error&) {
        break;  // no thread to spare: the readers started so far do the rest
      }
    }
    batch.read_on(connection);
  }  // the helpers are joined here
  return std::move(batch).results();
}

}  // namespace zembo
