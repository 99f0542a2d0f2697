#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/probes/process_info.h"
#include "src/probes/window_system.h"

namespace zembo::platform::testing {

// One scripted window of the fake desktop.
struct FakeWindow {
  ProcessId process = 0;
  bool alive = true;
  bool visible = true;
  bool minimized = false;
};

// Scripted windows shared by the fake window system and the fake watch.
class FakeWindowTable {
 public:
  std::map<WindowId, FakeWindow> windows;

 protected:
  FakeWindow* find_live(WindowId window);
  ProcessId live_window_process(WindowId window);
};

// A window system whose windows, active window and idle time the test sets;
// it logs every request that changes a window, in order.
class FakeWindowSystem final : public WindowSystem, public FakeWindowTable {
 public:
  WindowId active = 0;
  std::optional<std::uint64_t> idle_ms;
  bool activation_accepted = true;
  std::vector<std::string> requests;

  ProcessId window_process_id(WindowId window) override { return live_window_process(window); }
  WindowId active_window() override { return active; }
  bool is_window_visible(WindowId window) override;
  bool is_minimized(WindowId window) override;
  void unminimize(WindowId window) override;
  bool activate(WindowId window) override;
  std::optional<std::uint64_t> idle_milliseconds() override { return idle_ms; }
};

// A watch that reports the scripted changes in order, then ends; `drained`
// becomes ready once the monitor has handled the last of them.
class FakeActiveWindowWatch final : public ActiveWindowWatch, public FakeWindowTable {
 public:
  explicit FakeActiveWindowWatch(std::vector<WindowId> changes) : changes_(std::move(changes)) {}

  ProcessId window_process_id(WindowId window) override { return live_window_process(window); }
  std::optional<WindowId> next_active_window() override;

  std::shared_future<void> drained() const { return drained_; }

 private:
  std::vector<WindowId> changes_;
  std::size_t next_ = 0;
  std::promise<void> drained_promise_;
  std::shared_future<void> drained_ = drained_promise_.get_future().share();
};

// Processes with scripted image paths; counts every query.
class FakeProcessInfo final : public ProcessInfo {
 public:
  ProcessId own = 1;
  std::map<ProcessId, std::string> image_paths;
  int image_path_queries = 0;

  ProcessId own_process_id() override { return own; }
  std::optional<std::string> process_image_path(ProcessId process) override;
};

// Product names by image path; counts every query.
class FakeProductNames final : public ProductNames {
 public:
  std::map<std::string, std::string, std::less<>> names;
  int queries = 0;

  std::optional<std::string> product_name(std::string_view image_path) override;
};

class FakeSessionLockState final : public SessionLockState {
 public:
  bool locked = false;
  bool is_locked() override { return locked; }
};

}  // namespace zembo::platform::testing
