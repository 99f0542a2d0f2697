/*
 * Keeps scripted answers and recorded calls behind one mutex, so a test can change an answer while
 * another thread queries the probe. A setter replaces what later queries return, and the counters
 * and the target list show afterwards what was asked. Each method takes the lock itself, and
 * std::mutex is not recursive, so a method that called another while holding it would deadlock.
 */
#include "src/probes/testing/scripted_desktop_probe.h"

#include <utility>

namespace zembo::platform::testing {

void ScriptedDesktopProbe::set_idle_seconds(std::uint64_t seconds) {
  std::lock_guard lock(mutex_);
  idle_seconds_ = seconds;
}

void ScriptedDesktopProbe::set_foreground_application(std::optional<ForegroundApplication> application) {
  std::lock_guard lock(mutex_);
  foreground_ = std::move(application);
}

void ScriptedDesktopProbe::set_locked(bool locked) {
  std::lock_guard lock(mutex_);
  locked_ = locked;
}

void ScriptedDesktopProbe::set_last_external_window(std::optional<FocusRestoreTarget> target) {
  std::lock_guard lock(mutex_);
  last_external_ = target;
}

void ScriptedDesktopProbe::set_restore_focus_accepted(bool accepted) {
  std::lock_guard lock(mutex_);
  restore_focus_accepted_ = accepted;
}

void ScriptedDesktopProbe::set_monitor_start_error(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  monitor_start_error_ = std::move(error);
}

std::vector<FocusRestoreTarget> ScriptedDesktopProbe::restored_targets() const {
  std::lock_guard lock(mutex_);
  // Copied under the lock, so the caller can go through the list while other threads add to it.
  return restored_;
}

int ScriptedDesktopProbe::remember_external_foreground_calls() const {
  std::lock_guard lock(mutex_);
  return remember_calls_;
}

int ScriptedDesktopProbe::monitor_starts() const {
  std::lock_guard lock(mutex_);
  return monitor_starts_;
}

std::uint64_t ScriptedDesktopProbe::system_idle_seconds() {
  std::lock_guard lock(mutex_);
  return idle_seconds_;
}

std::optional<ForegroundApplication> ScriptedDesktopProbe::foreground_application() {
  std::lock_guard lock(mutex_);
  return foreground_;
}

bool ScriptedDesktopProbe::session_is_locked() {
  std::lock_guard lock(mutex_);
  return locked_;
}

void ScriptedDesktopProbe::remember_external_foreground() {
  std::lock_guard lock(mutex_);
  // Counts the call and nothing more: last_external_ changes only through its setter.
  ++remember_calls_;
}

std::optional<FocusRestoreTarget> ScriptedDesktopProbe::last_external_foreground_window() {
  std::lock_guard lock(mutex_);
  return last_external_;
}

bool ScriptedDesktopProbe::restore_focus(FocusRestoreTarget target) {
  std::lock_guard lock(mutex_);
  // Recorded before the answer is given, so refused targets are listed too.
  restored_.push_back(target);
  return restore_focus_accepted_;
}

std::expected<void, std::string> ScriptedDesktopProbe::start_foreground_monitor() {
  std::lock_guard lock(mutex_);
  // The error is copied, not moved out, so starts keep failing until the test sets nullopt. A
  // failed start is not counted.
  if (monitor_start_error_) return std::unexpected(*monitor_start_error_);
  ++monitor_starts_;
  return {};
}

}  // namespace zembo::platform::testing
