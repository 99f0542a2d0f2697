#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zembo::shell {

// Which page views listen to which events, so an event goes only to views
// that have a handler for it and hidden pages are not woken for nothing.
class ListenerRegistry {
 public:
  using ViewId = std::uint64_t;

  void listen(ViewId view, std::string_view event);
  void unlisten(ViewId view, std::string_view event);
  // A view that reloads or goes away forgets all its registrations.
  void forget(ViewId view);
  bool listens(ViewId view, std::string_view event) const;
  std::vector<ViewId> listeners_of(std::string_view event) const;

 private:
  mutable std::mutex mutex_;
  std::map<ViewId, std::map<std::string, int, std::less<>>> counts_;
};

}  // namespace zembo::shell
