#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "src/platform/gtk/testing/session_bus_stand_in.h"

namespace zembo::platform::testing {

// One Notify call as the desktop's notification daemon would receive it.
struct RecordedNotice {
  std::uint32_t id = 0;
  std::string app_name;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;  // key, label, key, label, ...
  std::map<std::string, std::string> text_hints;
};

// A notification daemon of the test's own (org.freedesktop.Notifications on
// the session bus): it records every notice and lets the test click one, by
// its body ("default") or by an action button, or close it.
class StandInNotificationService {
 public:
  bool start();
  const std::string& error() const { return bus_.error(); }

  std::vector<RecordedNotice> notices();
  // Waits until `count` notices have arrived; false when the time is up.
  bool wait_for_notices(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));

  // What a click does: ActionInvoked with the action's key ("default" for the body).
  void invoke_action(std::uint32_t id, const std::string& key);
  // NotificationClosed with a reason (2: dismissed by the user).
  void close(std::uint32_t id, std::uint32_t reason = 2);

 private:
  GVariant* answer(const std::string& method, GVariant* parameters);

  SessionBusStandIn bus_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<RecordedNotice> notices_;
  std::uint32_t next_id_ = 1;
};

}  // namespace zembo::platform::testing
