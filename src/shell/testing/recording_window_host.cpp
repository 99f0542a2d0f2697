/*
 * Keeps fake windows in a map and answers the window interface from it. Logged calls share one
 * path: take the mutex, let `record` write the line and use up a scripted failure, then look up
 * the label and change or read the window. Actions on an existing window mostly go through
 * `change`, while building, destroying and the queries spell out the same steps. A call is
 * therefore logged even when it fails, and a failed one leaves the windows as they were.
 */
#include "src/shell/testing/recording_window_host.h"

#include <algorithm>
#include <cmath>

namespace zembo::shell::testing {

void RecordingWindowHost::fail_next(std::string operation, std::string text) {
  std::lock_guard lock(mutex_);
  failures_[std::move(operation)] = std::move(text);
}

// Answers a copy, so the test can read it without the lock, but it does not follow later changes.
std::optional<RecordingWindowHost::FakeWindow> RecordingWindowHost::window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

// The caller must hold `mutex_`, since `failures_` is used here without locking. A log observer
// runs inside `add` with that mutex still held, so it must not call back into this host. For
// example, "set_position", "overlay-0" and "1920,0" give the line "set_position overlay-0 1920,0".
Result<void> RecordingWindowHost::record(std::string operation, std::string_view label, std::string detail) {
  std::string line = operation;
  if (!label.empty()) line += " " + std::string(label);
  if (!detail.empty()) line += " " + detail;
  log_->add(line);
  auto failure = failures_.find(operation);
  if (failure != failures_.end()) {
    std::string text = failure->second;
    failures_.erase(failure);
    return std::unexpected(text);
  }
  return {};
}

// A scripted failure is answered before the label is looked up, so it wins over a missing window.
// `apply` runs under the lock and before this returns, which is why callers can pass lambdas that
// capture their arguments by reference.
template <class Change>
Result<void> RecordingWindowHost::change(std::string operation, std::string_view label, std::string detail,
                                         Change apply) {
  std::lock_guard lock(mutex_);
  if (auto recorded = record(std::move(operation), label, std::move(detail)); !recorded) return recorded;
  auto found = windows_.find(label);
  if (found == windows_.end()) return std::unexpected(window_not_found_text(label));
  apply(found->second);
  return {};
}

Result<void> RecordingWindowHost::build_window(const WindowOptions& options) {
  std::lock_guard lock(mutex_);
  if (auto recorded = record("build_window", options.label, options.page_address); !recorded) return recorded;
  // The label is the key of the map, so a duplicate is refused and the first window stays
  // unchanged.
  if (windows_.contains(options.label)) return std::unexpected("a window labelled " + options.label + " exists");
  FakeWindow window;
  window.options = options;
  window.visible = options.visible;
  window.focusable = options.focusable;
  window.fullscreen = options.fullscreen;
  window.position = options.position.value_or(PhysicalPosition{});
  // Logical sizes become physical ones as if the scale factor were 1; lround rounds halves away
  // from zero, so 420.5 becomes 421.
  window.size = {static_cast<int>(std::lround(options.inner_size.width)),
                 static_cast<int>(std::lround(options.inner_size.height))};
  windows_.emplace(options.label, window);
  // The map sorts by label, so this list keeps the order of building for `window_labels`; both
  // must change together.
  order_.push_back(options.label);
  return {};
}

Result<void> RecordingWindowHost::destroy_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto recorded = record("destroy_window", label); !recorded) return recorded;
  auto found = windows_.find(label);
  if (found == windows_.end()) return std::unexpected(window_not_found_text(label));
  windows_.erase(found);
  std::erase(order_, std::string(label));
  return {};
}

bool RecordingWindowHost::has_window(std::string_view label) {
  // Neither logged nor open to scripted failures, so tests can ask without disturbing the expected
  // log; `window_labels` is the same.
  std::lock_guard lock(mutex_);
  return windows_.contains(label);
}

std::vector<std::string> RecordingWindowHost::window_labels() {
  std::lock_guard lock(mutex_);
  return order_;
}

void RecordingWindowHost::remove_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  // An unknown label is ignored, and no log line is written because the program made no call.
  if (auto found = windows_.find(label); found != windows_.end()) windows_.erase(found);
  std::erase(order_, std::string(label));
}

Result<void> RecordingWindowHost::show(std::string_view label) {
  return change("show", label, {}, [](FakeWindow& w) { w.visible = true; });
}
Result<void> RecordingWindowHost::hide(std::string_view label) {
  return change("hide", label, {}, [](FakeWindow& w) { w.visible = false; });
}
Result<void> RecordingWindowHost::center(std::string_view label) {
  // Only logs and checks that the window exists; the stored position does not move.
  return change("center", label, {}, [](FakeWindow&) {});
}
Result<void> RecordingWindowHost::focus(std::string_view label) {
  return change("focus", label, {}, [](FakeWindow&) {});
}
Result<void> RecordingWindowHost::unminimize(std::string_view label) {
  return change("unminimize", label, {}, [](FakeWindow& w) { w.minimized = false; });
}
Result<void> RecordingWindowHost::set_focusable(std::string_view label, bool focusable) {
  return change("set_focusable", label, focusable ? "on" : "off", [&](FakeWindow& w) { w.focusable = focusable; });
}
Result<void> RecordingWindowHost::set_fullscreen(std::string_view label, bool fullscreen) {
  return change("set_fullscreen", label, fullscreen ? "on" : "off", [&](FakeWindow& w) { w.fullscreen = fullscreen; });
}
Result<void> RecordingWindowHost::set_position(std::string_view label, PhysicalPosition position) {
  return change("set_position", label, std::to_string(position.x) + "," + std::to_string(position.y),
                [&](FakeWindow& w) { w.position = position; });
}
Result<void> RecordingWindowHost::set_size(std::string_view label, PhysicalSize size) {
  return change("set_size", label, std::to_string(size.width) + "x" + std::to_string(size.height),
                [&](FakeWindow& w) { w.size = size; });
}

Result<PhysicalSize> RecordingWindowHost::outer_size(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto recorded = record("outer_size", label); !recorded) return std::unexpected(recorded.error());
  auto found = windows_.find(label);
  if (found == windows_.end()) return std::unexpected(window_not_found_text(label));
  // The record has no frame, so this is the size from building or the last `set_size`.
  return found->second.size;
}

Result<bool> RecordingWindowHost::is_visible(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto recorded = record("is_visible", label); !recorded) return std::unexpected(recorded.error());
  auto found = windows_.find(label);
  if (found == windows_.end()) return std::unexpected(window_not_found_text(label));
  return found->second.visible;
}

Result<std::vector<Monitor>> RecordingWindowHost::monitors() {
  std::lock_guard lock(mutex_);
  if (auto recorded = record("monitors", ""); !recorded) return std::unexpected(recorded.error());
  return scripted_monitors;
}

Result<std::optional<Monitor>> RecordingWindowHost::primary_monitor() {
  std::lock_guard lock(mutex_);
  if (auto recorded = record("primary_monitor", ""); !recorded) return std::unexpected(recorded.error());
  // Having no primary monitor is a success with an empty optional, not an error. With the default
  // index 0 and no scripted monitors, 0 >= 0 holds and the list is never indexed.
  if (!scripted_primary_index || *scripted_primary_index >= scripted_monitors.size()) {
    return std::optional<Monitor>{};
  }
  return std::optional<Monitor>{scripted_monitors[*scripted_primary_index]};
}

Result<PhysicalPosition> RecordingWindowHost::cursor_position() {
  std::lock_guard lock(mutex_);
  if (auto recorded = record("cursor_position", ""); !recorded) return std::unexpected(recorded.error());
  // May itself hold an error, which is then answered on each call until the test changes it.
  return scripted_cursor;
}

}  // namespace zembo::shell::testing
