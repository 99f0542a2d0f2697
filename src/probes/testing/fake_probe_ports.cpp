/*
 * Answers window, process and product-name queries from maps that a test fills in. Both window
 * fakes look windows up through find_live, so a window marked as not alive and one missing from
 * the map give the same answers. Requests that change a window are logged first and take effect
 * afterwards.
 */
#include "src/probes/testing/fake_probe_ports.h"

namespace zembo::platform::testing {

FakeWindow* FakeWindowTable::find_live(WindowId window) {
  const auto found = windows.find(window);
  return found != windows.end() && found->second.alive ? &found->second : nullptr;
}

ProcessId FakeWindowTable::live_window_process(WindowId window) {
  const FakeWindow* found = find_live(window);
  return found ? found->process : 0;
}

bool FakeWindowSystem::is_window_visible(WindowId window) {
  const FakeWindow* found = find_live(window);
  return found && found->visible;
}

bool FakeWindowSystem::is_minimized(WindowId window) {
  const FakeWindow* found = find_live(window);
  return found && found->minimized;
}

void FakeWindowSystem::unminimize(WindowId window) {
  requests.push_back("unminimize " + std::to_string(window));
  if (FakeWindow* found = find_live(window)) found->minimized = false;
}

bool FakeWindowSystem::activate(WindowId window) {
  requests.push_back("activate " + std::to_string(window));
  // A refused request stays in the log but leaves active as it was.
  if (activation_accepted) active = window;
  return activation_accepted;
}

std::optional<WindowId> FakeActiveWindowWatch::next_active_window() {
  if (next_ < changes_.size()) return changes_[next_++];
  // Only the first call past the end fulfils the promise, since a second set_value would throw.
  // With two changes, the third call moves next_ from 2 to 3, and the fourth compares 3 with 2.
  if (next_++ == changes_.size()) drained_promise_.set_value();
  return std::nullopt;
}

std::optional<std::string> FakeProcessInfo::process_image_path(ProcessId process) {
  ++image_path_queries;
  const auto found = image_paths.find(process);
  if (found == image_paths.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> FakeProductNames::product_name(std::string_view image_path) {
  ++queries;
  const auto found = names.find(image_path);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

}  // namespace zembo::platform::testing
