#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zembo::app::testing {

// A top-level window as a user sees it: its title, its class, where it is
// on the screen and whether it is shown.
struct ScreenWindow {
  xcb_window_t id = 0;
  std::string title;
  std::string instance_name;  // first WM_CLASS text
  std::string class_name;     // second WM_CLASS text
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool viewable = false;
  bool override_redirect = false;
  std::string window_type;  // the first _NET_WM_WINDOW_TYPE atom's name, without prefix
};

struct Rectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What the tests look at and do on the display, through a connection of
// their own: windows, the active window, the work area, pointer input
// (XTest) and screenshots.
class DesktopSession {
 public:
  DesktopSession();
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Every window below the root that carries a WM_CLASS.
  std::vector<ScreenWindow> windows();
  std::optional<ScreenWindow> find(const std::function<bool(const ScreenWindow&)>& matches);
  // Polls until a window matches or the time is over.
  std::optional<ScreenWindow> wait_for(const std::function<bool(const ScreenWindow&)>& matches,
                                       std::chrono::milliseconds limit);
  // A shown window of ours with exactly this title.
  std::optional<ScreenWindow> shown_zembo_window(const std::string& title);

  xcb_window_t active_window();
  // Where a window is on the screen, by its id.
  std::optional<Rectangle> geometry(xcb_window_t window);
  // Clicks into the window, as a user bringing it to the front.
  void click_into(xcb_window_t window);
  Rectangle work_area();
  Rectangle screen_size();

  void move_pointer(int x, int y);
  void move_pointer_by(int dx, int dy);
  void click(int x, int y, int button);

  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }
  xcb_atom_t atom(const std::string& name);
  std::string atom_name(xcb_atom_t atom);

 private:
  void collect(xcb_window_t window, std::vector<ScreenWindow>& found);
  std::string text_property(xcb_window_t window, xcb_atom_t property);

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
};

// Writes a PNG of the whole screen; false when it could not be taken.
bool screenshot(const std::filesystem::path& file);

// Keeps the user "active": a small pointer motion at once and then every
// two seconds, so idle time never reaches a break's idle rules. Sends no
// key events.
class ActivityKeeper {
 public:
  ActivityKeeper();
  ~ActivityKeeper();
  void nudge();

 private:
  DesktopSession session_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  int step_ = 0;
};

}  // namespace zembo::app::testing
