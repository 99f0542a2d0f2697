/*
 * Counts registrations per view and event name under one mutex, so several handlers in a page can
 * share an event. An event's entry exists only while its count is above zero, which lets the
 * lookups test for presence alone.
 */
#include "src/shell/listener_registry.h"

namespace zembo::shell {

void ListenerRegistry::listen(ViewId view, std::string_view event) {
  std::lock_guard lock(mutex_);
  auto& events = counts_[view];
  auto found = events.find(event);
  if (found == events.end()) {
    events.emplace(std::string(event), 1);
  } else {
    ++found->second;
  }
}

void ListenerRegistry::unlisten(ViewId view, std::string_view event) {
  std::lock_guard lock(mutex_);
  auto events = counts_.find(view);
  if (events == counts_.end()) return;
  auto found = events->second.find(event);
  if (found == events->second.end()) return;
  // After two listens, the first unlisten leaves 1 and the view still listens; the second erases
  // the entry.
  if (--found->second <= 0) events->second.erase(found);
}

void ListenerRegistry::forget(ViewId view) {
  std::lock_guard lock(mutex_);
  counts_.erase(view);
}

bool ListenerRegistry::listens(ViewId view, std::string_view event) const {
  std::lock_guard lock(mutex_);
  auto events = counts_.find(view);
  return events != counts_.end() && events->second.contains(event);
}

std::vector<ListenerRegistry::ViewId> ListenerRegistry::listeners_of(std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<ViewId> views;
  for (const auto& [view, events] : counts_) {
    if (events.contains(event)) views.push_back(view);
  }
  // A snapshot in ascending view order; registrations may change once the lock is released.
  return views;
}

}  // namespace zembo::shell
