#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zembo::shell::testing {

// One ordered record of the calls made on the fakes, shared by all of them so
// a test can check the order across windows, page events and services.
class CallLog {
 public:
  void add(std::string entry) {
    std::function<void(const std::string&)> observer;
    {
      std::lock_guard lock(mutex_);
      entries_.push_back(entry);
      observer = observer_;
    }
    if (observer) observer(entry);
  }
  // Called with each entry as it is added, to look at the rest of the
  // program at that moment (what the journal holds, for example).
  void observe(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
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
  std::function<void(const std::string&)> observer_;
};

}  // namespace zembo::shell::testing
