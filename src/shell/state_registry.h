#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace zembo::shell {

// Holds at most one shared state per type: registered once, looked up from
// any thread, empty before registration.
class StateRegistry {
 public:
  // False, and nothing changes, when a state of this type is already there.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
  }

  template <class T>
  std::shared_ptr<T> try_get() const {
    std::lock_guard lock(mutex_);
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace zembo::shell
