#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zembo::platform::testing {

struct XRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const XRect&, const XRect&) = default;
};

// An X connection of the test's own on $DISPLAY: reads windows as the server
// (and the window manager) hold them, and sends pointer and key input through
// XTest as a person would.
class XTestClient {
 public:
  XTestClient();
  ~XTestClient();
  XTestClient(const XTestClient&) = delete;
  XTestClient& operator=(const XTestClient&) = delete;

  bool connected() const { return connection_ != nullptr; }
  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }
  xcb_atom_t atom(const std::string& name);
  std::string atom_name(xcb_atom_t atom);

  // The managed top-level window whose title (_NET_WM_NAME or WM_NAME) is
  // `title`, from the window manager's client list.
  std::optional<xcb_window_t> find_window(const std::string& title);

  // The input field of WM_HINTS: whether the window takes keyboard focus
  // from the window manager; nullopt when the hint is not set.
  std::optional<bool> accepts_input(xcb_window_t window);
  std::optional<std::uint32_t> user_time(xcb_window_t window);  // _NET_WM_USER_TIME
  std::vector<std::string> atom_list(xcb_window_t window, const std::string& property);  // e.g. _NET_WM_STATE
  bool is_viewable(xcb_window_t window);
  std::optional<xcb_window_t> active_window();  // _NET_ACTIVE_WINDOW of the root
  // The window's own area in root coordinates, without the frame.
  std::optional<XRect> geometry(xcb_window_t window);

  void move_pointer(int x, int y);
  void press(int button);
  void release(int button);
  // Presses and releases the key that gives `keysym` (an X keysym such as
  // 0xff54 for Down, or 'f') unshifted, while the keys of `held` (such as
  // 0xffe3 for Control_L) are held down; false when no key of the keyboard
  // map gives one of them.
  bool tap_key(std::uint32_t keysym, std::initializer_list<std::uint32_t> held = {});

  // Owns the selection on this connection without ever answering a request
  // for it, like a clipboard manager that hangs.
  void hold_selection(const std::string& selection);

  // From now on, keeps the client messages that programs send to the root
  // window, where requests to the window manager go.
  void watch_root_messages();
  // How many messages of `type` about `window` came since watching began,
  // counting all the server had sent before this call.
  std::size_t root_messages(const std::string& type, xcb_window_t window);

  void flush();

 private:
  std::optional<std::uint8_t> keycode_of(std::uint32_t keysym);
  std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t own_window_ = 0;
  std::vector<std::pair<xcb_atom_t, xcb_window_t>> root_messages_;  // type and window
};

}  // namespace zembo::platform::testing
