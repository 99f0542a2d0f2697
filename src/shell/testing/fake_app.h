#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "src/shell/app_handle.h"
#include "src/shell/testing/recording_desktop_services.h"
#include "src/shell/testing/recording_page_bus.h"
#include "src/shell/testing/recording_window_host.h"

namespace zembo::shell::testing {

// An application handle made of the recording fakes, all writing to one log.
class FakeApp : public AppHandle {
 public:
  explicit FakeApp(AppContext context = {}) : context_(std::move(context)) {}

  WindowHost& windows() override { return window_host; }
  PageBus& pages() override { return page_bus; }
  DesktopServices& desktop() override { return desktop_services; }
  StateRegistry& state() override { return registry; }
  const AppContext& context() const override { return context_; }

  Result<void> build_tray(TrayIconOptions options) override {
    log->add("build_tray " + options.id);
    if (tray_failure) return std::unexpected(*tray_failure);
    trays.push_back(std::move(options));
    return {};
  }

  // Posted work waits here until the test drains it with `run_posted`.
  bool post_to_main_thread(std::function<void()> task) override {
    std::lock_guard lock(posted_mutex_);
    if (refuse_posts) return false;
    posted_.push_back(std::move(task));
    return true;
  }
  // The thread that built the fake counts as the main thread unless a test
  // says otherwise.
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_id; }

  // Runs posted work in order, including work posted while it runs; answers
  // how many tasks ran.
  int run_posted() {
    int ran = 0;
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(posted_mutex_);
        if (posted_.empty()) return ran;
        task = std::move(posted_.front());
        posted_.pop_front();
      }
      task();
      ++ran;
    }
  }
  std::size_t posted_count() const {
    std::lock_guard lock(posted_mutex_);
    return posted_.size();
  }

  std::thread::id main_thread_id = std::this_thread::get_id();
  bool refuse_posts = false;
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  RecordingWindowHost window_host{log};
  RecordingPageBus page_bus{log};
  RecordingDesktopServices desktop_services{log};
  StateRegistry registry;
  std::vector<TrayIconOptions> trays;
  std::optional<std::string> tray_failure;

 private:
  AppContext context_;
  mutable std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace zembo::shell::testing
