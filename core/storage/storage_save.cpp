/*
 * Writes settings and state through one atomic save routine, which also receives the path of the
 * previous copy and a policy for it. The overloads without a policy refresh that copy. Both kinds
 * of save take the same lock, so they run one at a time.
 */
#include "core/storage/storage.h"

namespace zembo {

std::expected<void, StorageError> Storage::save_settings(const Settings& settings) {
  return save_settings(settings, PreviousCopy::refresh);
}

std::expected<void, StorageError> Storage::save_settings(const Settings& settings, PreviousCopy policy) {
  // Callers validate first; this only guards the file against a bad record.
  if (auto valid = settings.validate(); !valid) {
    return std::unexpected(StorageError{StorageError::Replace{valid.error()}});
  }
  // The text is built before the lock is taken, so other savers wait only for the file work.
  const std::string text = settings.to_pretty_text();
  std::lock_guard lock(*save_lock_);
  return save_atomically(text, app_paths_.settings_file, app_paths_.settings_backup, policy);
}

std::expected<void, StorageError> Storage::save_state(const PersistedState& state) {
  return save_state(state, PreviousCopy::refresh);
}

std::expected<void, StorageError> Storage::save_state(const PersistedState& state, PreviousCopy policy) {
  const std::string text = state.to_pretty_text();
  std::lock_guard lock(*save_lock_);
  return save_atomically(text, app_paths_.state_file, app_paths_.state_backup, policy);
}

}  // namespace zembo
