#pragma once

#include <cstdint>
#include <mutex>

#include "src/platform/gtk/testing/session_bus_stand_in.h"

namespace zembo::platform::testing {

// The desktop portal's settings as a test wants them: only the appearance
// colour scheme (org.freedesktop.appearance color-scheme: 0 no preference,
// 1 dark, 2 light), read through Read or ReadOne and announced on change.
class StandInDesktopPortal {
 public:
  bool start(std::uint32_t color_scheme);
  void stop() { bus_.stop(); }
  const std::string& error() const { return bus_.error(); }

  // Changes the setting and sends SettingChanged, as the desktop does.
  void set_color_scheme(std::uint32_t color_scheme);

 private:
  GVariant* answer(const std::string& method, GVariant* parameters);

  SessionBusStandIn bus_;
  std::mutex mutex_;
  std::uint32_t color_scheme_ = 0;
};

}  // namespace zembo::platform::testing
