#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/probes/desktop_probe.h"

namespace zembo::platform::testing {

// A desktop probe whose answers the test sets and whose requests it records,
// for tests of the engine loop, the break windows and the setup sequence.
// Safe to use from several threads.
class ScriptedDesktopProbe final : public DesktopProbe {
 public:
  void set_idle_seconds(std::uint64_t seconds);
  void set_foreground_application(std::optional<ForegroundApplication> application);
  void set_locked(bool locked);
  void set_last_external_window(std::optional<FocusRestoreTarget> target);
  void set_restore_focus_accepted(bool accepted);
  // Makes the next starts of the foreground monitor fail with `error`.
  void set_monitor_start_error(std::optional<std::string> error);

  std::vector<FocusRestoreTarget> restored_targets() const;
  int remember_external_foreground_calls() const;
  int monitor_starts() const;

  std::uint64_t system_idle_seconds() override;
  std::optional<ForegroundApplication> foreground_application() override;
  bool session_is_locked() override;
  void remember_external_foreground() override;
  std::optional<FocusRestoreTarget> last_external_foreground_window() override;
  bool restore_focus(FocusRestoreTarget target) override;
  std::expected<void, std::string> start_foreground_monitor() override;

 private:
  mutable std::mutex mutex_;
  std::uint64_t idle_seconds_ = 0;
  std::optional<ForegroundApplication> foreground_;
  bool locked_ = false;
  std::optional<FocusRestoreTarget> last_external_;
  bool restore_focus_accepted_ = true;
  std::optional<std::string> monitor_start_error_;
  std::vector<FocusRestoreTarget> restored_;
  int remember_calls_ = 0;
  int monitor_starts_ = 0;
};

}  // namespace zembo::platform::testing
