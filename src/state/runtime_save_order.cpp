/*
 * Holds one mutex across the check and the write, so no other save can slip in between.
 */
#include "src/state/runtime_save_order.h"

namespace zembo::state {

std::expected<void, StorageError> RuntimeSaveOrder::save(std::uint64_t generation, Storage& storage,
                                                         const PersistedState& copy) {
  std::lock_guard lock(save_mutex_);
  if (generation < last_written_) return {};
  auto saved = storage.save_state(copy);
  // Advances only on success, so a failed save blocks no later one.
  if (saved) last_written_ = generation;
  return saved;
}

}  // namespace zembo::state
