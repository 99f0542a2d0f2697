#include "core/activity/session_review_batch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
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

  // Claims sessions in list order and reads every session it claimed, until
  // none is left or some reader failed.
  void read_on(SqliteConnection& connection) {
    auto reviewer = SessionReviewer::prepare(connection);
    if (!reviewer) {
      fail(std::move(reviewer.error()));
      return;
    }
    while (!failed_) {
      const std::size_t i = next_++;
      if (i >= sessions_.size()) return;
      auto review = reviewer->review(sessions_[i], ReviewParts::sums_only);
      if (!review) {
        fail(std::move(review.error()));
        return;
      }
      results_[i] = std::move(*review);
    }
  }

  // A helper that cannot open its connection fails the batch too, even when
  // the others could have read everything: its failure is the call's answer.
  void read_on_own_connection() {
    auto connection = repository_.connect();
    if (!connection) {
      fail(std::move(connection.error()));
      return;
    }
    read_on(*connection);
  }

  // Every review, or the first failure of any reader: never a shorter list.
  ActivityResult<std::vector<SessionReview>> results() && {
    if (failure_) return std::unexpected(std::move(*failure_));
    std::vector<SessionReview> reviews;
    reviews.reserve(results_.size());
    for (auto& result : results_) {
      if (!result) return std::unexpected(ActivityError::database("a session review was left unread"));
      reviews.push_back(std::move(*result));
    }
    return reviews;
  }

 private:
  void fail(ActivityError error) {
    const std::lock_guard lock(failure_mutex_);
    if (!failure_) failure_ = std::move(error);
    failed_ = true;
  }

  const ActivityRepository& repository_;
  const std::vector<ActivitySession>& sessions_;
  std::vector<std::optional<SessionReview>> results_;
  std::atomic<std::size_t> next_ = 0;
  std::atomic<bool> failed_ = false;
  std::mutex failure_mutex_;
  std::optional<ActivityError> failure_;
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
