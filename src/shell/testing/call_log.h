#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace zembo::shell::testing {

// One ordered record of the calls made on the fakes, shared by all of them so
// a test can check the order across windows, page events and services.
class CallLog {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace zembo::shell::testing
