#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "src/shell/testing/call_log.h"
#include "src/shell/window_host.h"

namespace zembo::shell::testing {

// A WindowHost that keeps windows as plain records and logs every call as one
// line, for example "show quick" or "set_position overlay-0 1920,0".
// Monitors, the primary monitor, the cursor and failures are scripted.
class RecordingWindowHost : public WindowHost {
 public:
  struct FakeWindow {
    WindowOptions options;
    bool visible = false;
    bool focusable = true;
    bool fullscreen = false;
    bool minimized = false;
    PhysicalPosition position;
    PhysicalSize size;
  };

  explicit RecordingWindowHost(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log_(std::move(log)) {}

  // Scripting.
  std::vector<Monitor> scripted_monitors;
  std::optional<std::size_t> scripted_primary_index = 0;
  Result<PhysicalPosition> scripted_cursor = PhysicalPosition{0, 0};
  // The next call of this operation ("show", "monitors", ...) fails with this text.
  void fail_next(std::string operation, std::string text);

  // Inspection.
  CallLog& log() { return *log_; }
  std::optional<FakeWindow> window(std::string_view label) const;

  Result<void> build_window(const WindowOptions& options) override;
  Result<void> destroy_window(std::string_view label) override;
  bool has_window(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  Result<void> show(std::string_view label) override;
  Result<void> hide(std::string_view label) override;
  Result<void> center(std::string_view label) override;
  Result<void> focus(std::string_view label) override;
  Result<void> unminimize(std::string_view label) override;
  Result<void> set_focusable(std::string_view label, bool focusable) override;
  Result<void> set_fullscreen(std::string_view label, bool fullscreen) override;
  Result<void> set_position(std::string_view label, PhysicalPosition position) override;
  Result<void> set_size(std::string_view label, PhysicalSize size) override;
  Result<PhysicalSize> outer_size(std::string_view label) override;
  Result<bool> is_visible(std::string_view label) override;
  Result<std::vector<Monitor>> monitors() override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<PhysicalPosition> cursor_position() override;

  // Closes a window as the user would, after the close was allowed.
  void remove_window(std::string_view label);

 private:
  Result<void> record(std::string operation, std::string_view label, std::string detail = {});
  template <class Change>
  Result<void> change(std::string operation, std::string_view label, std::string detail, Change change);

  std::shared_ptr<CallLog> log_;
  mutable std::mutex mutex_;
  std::map<std::string, FakeWindow, std::less<>> windows_;
  std::vector<std::string> order_;
  std::map<std::string, std::string> failures_;
};

}  // namespace zembo::shell::testing
