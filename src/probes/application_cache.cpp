/*
 * Keeps one resolved application under a mutex; a lookup copies it out when the process matches,
 * and a store displaces whatever was there.
 */
#include "src/probes/application_cache.h"

namespace zembo::platform {

std::optional<ForegroundApplication> ApplicationCache::cached_application(ProcessId process) const {
  std::lock_guard lock(mutex_);
  if (entry_ && entry_->first == process) return entry_->second;
  return std::nullopt;
}

void ApplicationCache::store(ProcessId process, const ForegroundApplication& application) {
  std::lock_guard lock(mutex_);
  entry_.emplace(process, application);
}

}  // namespace zembo::platform
