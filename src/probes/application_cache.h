#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "src/probes/foreground_application.h"
#include "src/probes/window_id.h"

namespace zembo::platform {

// The process most recently resolved in full and its application, so that a
// probe of the same process answers from memory. One entry only; its lock
// is held just to copy the entry in or out.
class ApplicationCache {
 public:
  // The cached application when `process` is the cached process.
  std::optional<ForegroundApplication> cached_application(ProcessId process) const;

  // Replaces the entry.
  void store(ProcessId process, const ForegroundApplication& application);

 private:
  mutable std::mutex mutex_;
  std::optional<std::pair<ProcessId, ForegroundApplication>> entry_;
};

}  // namespace zembo::platform
