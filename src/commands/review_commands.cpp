/*
 * Reads and changes session reviews and classification rules in the activity store. Queries copy
 * the repository through repository_copy and then work without the lock. Changes go through
 * change_store, except classify_activity, which takes the lock itself and also sends its event
 * while holding it. Store errors are turned into display text, and a failed change returns before
 * any event is sent.
 */
#include "src/commands/review_commands.h"

#include "core/json/json_text.h"
#include "src/engine/activity_step.h"

namespace zembo::commands {
namespace {

// Runs a store change under the activity lock and empties the source cache
// before releasing it.
template <class Change>
shell::Result<void> change_store(state::ZemboState& state, Change change) {
  // The guard lives to the end of the function, so no other holder of this lock can see the
  // changed store with the old cache. A failed change returns before the cache is emptied.
  auto engine = state.activity_lock.lock();
  if (!engine) return std::unexpected(engine.error());
  if (ActivityResult<void> changed = change((*engine)->repository(), state.now_epoch_ms()); !changed) {
    return std::unexpected(changed.error().display_text());
  }
  (*engine)->clear_source_cache();
  return {};
}

std::string review_status_payload(const std::string& session_id) {
  json::JsonValue payload = json::JsonValue::object();
  payload["sessionId"] = session_id;
  return json::compact_text(payload);
}

}  // namespace

shell::Result<ActivityRepository> repository_copy(state::ZemboState& state) {
  auto engine = state.activity_lock.lock();
  if (!engine) return std::unexpected(engine.error());
  // The returned copy is made before the guard is destroyed, so the copying is still covered by
  // the lock.
  return (*engine)->repository();
}

shell::Result<SessionReview> get_session_review(state::ZemboState& state, const std::string& session_id) {
  auto repository = repository_copy(state);
  if (!repository) return std::unexpected(repository.error());
  // No lock is held here: the guard ended inside repository_copy, so a slow query does not hold up
  // the engine.
  auto review = repository->session_review(session_id);
  if (!review) return std::unexpected(review.error().display_text());
  return std::move(*review);
}

shell::Result<void> classify_activity(shell::AppHandle& app, state::ZemboState& state, const std::string& session_id,
                                      std::int64_t source_id, ActivityCategory category, bool use_next_time,
                                      bool domain_wide) {
  // This guard outlives the emit below. An exception thrown while sending therefore unwinds
  // through the held lock and poisons it, after which other commands on this lock are refused.
  auto engine = state.activity_lock.lock();
  if (!engine) return std::unexpected(engine.error());
  if (auto classified = (*engine)->repository().classify_activity(session_id, source_id, category, use_next_time,
                                                                  domain_wide, state.now_epoch_ms());
      !classified) {
    return std::unexpected(classified.error().display_text());
  }
  (*engine)->clear_source_cache();
  (void)app.pages().emit("review_status_changed", review_status_payload(session_id));
  return {};
}

shell::Result<void> complete_session_review(shell::AppHandle& app, state::ZemboState& state,
                                            const std::string& session_id,
                                            const std::vector<SessionClassification>& classifications) {
  // change_store has released the lock by the time it returns, so the journal entry and both sends
  // below run without it. The captured references stay valid because the change runs before
  // change_store returns.
  auto completed = change_store(state, [&](const ActivityRepository& repository, std::int64_t now) {
    return repository.complete_session_review(session_id, classifications, now);
  });
  if (!completed) return completed;
  json::JsonValue payload = json::JsonValue::object();
  payload["activities"] = static_cast<std::uint64_t>(classifications.size());
  payload["sessionId"] = session_id;
  (void)state.storage.event("activity_session_reviewed", std::move(payload));
  (void)app.pages().emit("review_status_changed", review_status_payload(session_id));
  engine::emit_activity_state(app, state);
  return {};
}

shell::Result<void> save_classification_rule(state::ZemboState& state, std::int64_t source_id,
                                             ActivityCategory category, bool domain_wide) {
  return change_store(state, [&](const ActivityRepository& repository, std::int64_t now) {
    return repository.save_rule(source_id, category, domain_wide, now);
  });
}

shell::Result<std::vector<ClassificationRule>> get_classification_rules(state::ZemboState& state) {
  auto repository = repository_copy(state);
  if (!repository) return std::unexpected(repository.error());
  auto rules = repository->rules();
  if (!rules) return std::unexpected(rules.error().display_text());
  return std::move(*rules);
}

shell::Result<void> delete_classification_rule(state::ZemboState& state, std::int64_t id) {
  // Deleting needs no time, so the one change_store passes is ignored.
  return change_store(state,
                      [id](const ActivityRepository& repository, std::int64_t) { return repository.delete_rule(id); });
}

}  // namespace zembo::commands
