#pragma once

#include <cstdint>
#include <expected>
#include <mutex>

#include "core/state/persisted_state.h"
#include "core/storage/storage.h"

namespace zembo::state {

// Keeps an older copy of the runtime state from overwriting a newer one on
// disk. Each copy gets a generation while the scheduler lock is held, so
// generations follow the order of the copies; a save whose generation is
// older than the last one written is skipped. Its mutex is taken only around
// the save itself, never together with a lock of the shared state.
class RuntimeSaveOrder {
 public:
  // Under the scheduler lock, when the copy is made.
  std::uint64_t next_generation() { return ++last_issued_; }

  // With no lock of the shared state held. Skipping a stale copy succeeds:
  // what is on disk is newer.
  std::expected<void, StorageError> save(std::uint64_t generation, Storage& storage, const PersistedState& copy);

 private:
  std::uint64_t last_issued_ = 0;  // guarded by the scheduler lock
  std::mutex save_mutex_;
  std::uint64_t last_written_ = 0;  // guarded by save_mutex_
};

}  // namespace zembo::state
