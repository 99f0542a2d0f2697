#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <thread>

#include "src/probes/process_info.h"

// GLib's own names, declared here so that this header does not pull in glib.h.
typedef struct _GMainContext GMainContext;  // NOLINT(bugprone-reserved-identifier): GLib's tag name
typedef struct _GMainLoop GMainLoop;        // NOLINT(bugprone-reserved-identifier): GLib's tag name

namespace zembo::platform::x11 {

// Follows org.freedesktop.ScreenSaver on the session bus from a thread of
// its own: asks GetActive when the service appears and keeps ActiveChanged
// from then on, so a lock test only reads memory. With no session bus, no
// such service, or before its first answer, the desktop counts as unlocked:
// many desktops run no such service, and tracking must not stop on them.
class ScreenSaverLockWatch final : public SessionLockState {
 public:
  // The error when the system cannot start one more thread.
  static std::expected<std::unique_ptr<ScreenSaverLockWatch>, std::string> start();
  ~ScreenSaverLockWatch() override;
  ScreenSaverLockWatch(const ScreenSaverLockWatch&) = delete;
  ScreenSaverLockWatch& operator=(const ScreenSaverLockWatch&) = delete;

  bool is_locked() override { return locked_.load(std::memory_order_relaxed); }

  // Called on the watch thread only.
  void set_locked(bool locked) { locked_.store(locked, std::memory_order_relaxed); }

 private:
  ScreenSaverLockWatch();
  void follow_the_bus();

  std::atomic<bool> locked_{false};
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

}  // namespace zembo::platform::x11
