#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "src/shell/page_bus.h"
#include "src/shell/testing/call_log.h"

namespace zembo::shell::testing {

// Records every event as "emit <name> <payload>" in the shared log and keeps
// the events for inspection; a scripted failure answers the next send, and a
// scripted exception (standing for a fault nobody planned for) is thrown by
// it instead, before anything is recorded.
class RecordingPageBus : public PageBus {
 public:
  struct Event {
    std::string name;
    std::string payload_json;
  };

  explicit RecordingPageBus(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log_(std::move(log)) {}

  Result<void> emit(std::string_view event, std::string payload_json) override {
    if (std::optional<std::string> thrown = take_next_exception()) throw std::runtime_error(*thrown);
    log_->add("emit " + std::string(event) + " " + payload_json);
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::move(payload_json)});
    if (next_failure_) {
      std::string text = std::move(*next_failure_);
      next_failure_.reset();
      return std::unexpected(text);
    }
    return {};
  }

  void fail_next(std::string text) {
    std::lock_guard lock(mutex_);
    next_failure_ = std::move(text);
  }
  void throw_next(std::string text) {
    std::lock_guard lock(mutex_);
    next_exception_ = std::move(text);
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::optional<std::string> take_next_exception() {
    std::lock_guard lock(mutex_);
    return std::exchange(next_exception_, std::nullopt);
  }

  std::shared_ptr<CallLog> log_;
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  std::optional<std::string> next_failure_;
  std::optional<std::string> next_exception_;
};

}  // namespace zembo::shell::testing
