#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/platform/gtk/testing/x_test_client.h"

namespace zembo::platform::testing {

// A system tray of the test's own, as a desktop panel provides it on X11:
// it owns _NET_SYSTEM_TRAY_S<screen>, docks every icon that asks (XEmbed),
// and shows the icons side by side in a small window at a fixed place, so a
// test can click them with XTest.
class XEmbedTrayHost {
 public:
  static constexpr int icon_size = 24;

  // Places the tray's window at (x, y) on the root window.
  bool start(int x, int y);
  void stop();
  ~XEmbedTrayHost() { stop(); }

  // Icons docked and still shown, in docking order.
  std::size_t docked_count();
  // Where to click the docked icon whose window is named `name`, in root
  // coordinates. The name is the first part of the window's WM_CLASS, which
  // GTK sets from a status icon's name; GTK gives the tray a new window when
  // it names an icon already docked, and drops the first one.
  std::optional<std::pair<int, int>> icon_center(const std::string& name);
  // Waits until an icon named `name` is docked; nullopt when the time is up.
  std::optional<std::pair<int, int>> wait_for_icon(const std::string& name,
                                                   std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  void serve();
  void dock(xcb_window_t icon);
  void forget(xcb_window_t icon);

  struct Docked {
    xcb_window_t window;
    std::int16_t left;
    std::string name;
  };

  XTestClient x_;
  xcb_window_t tray_ = 0;
  int x_position_ = 0;
  int y_position_ = 0;
  xcb_atom_t opcode_atom_ = 0;
  xcb_atom_t xembed_atom_ = 0;
  int wake_fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Docked> icons_;
};

}  // namespace zembo::platform::testing
