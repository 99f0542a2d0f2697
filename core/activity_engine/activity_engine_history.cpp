// Deleting the activity history from the engine that is writing it.

#include "core/activity_engine/activity_engine.h"

namespace zembo {
namespace {

// Whether the session's row is still stored; when that cannot be told, it
// is taken to be.
bool session_row_exists(const ActivityRepository& repository, const std::string& session_id) {
  auto connection = repository.connect();
  if (!connection) return true;
  auto row = connection->query_first("SELECT 1 FROM activity_sessions WHERE id = ?", session_id);
  return !row || *row;
}

}  // namespace

ActivityResult<void> ActivityEngine::delete_history(std::int64_t now_ms) {
  if (auto flushed = flush(now_ms); !flushed) return flushed;
  if (auto deleted = repository_.delete_history(); !deleted) {
    forget_deleted_rows();
    return deleted;
  }
  session_.reset();
  open_segment_.reset();
  source_cache_.clear();
  return {};
}

void ActivityEngine::forget_deleted_rows() {
  // Any cached source may be gone, and a segment naming it would be refused.
  source_cache_.clear();
  if (session_ && !session_row_exists(repository_, session_->id)) {
    // Its segments would be refused and its updates lost; the next credited
    // second starts a new session instead.
    session_.reset();
    open_segment_.reset();
  }
}

}  // namespace zembo
