#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zembo::platform::x11 {

// One xcb connection of the probes' own, apart from the toolkit's, with the
// atoms and extensions the probes use. xcb serialises requests itself, so
// one connection may serve several threads.
class X11Connection {
 public:
  // Connects to `display` (the DISPLAY variable when null).
  static std::expected<std::unique_ptr<X11Connection>, std::string> open(const char* display = nullptr);

  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  xcb_connection_t* raw() const { return connection_; }
  xcb_window_t root() const { return root_; }
  int screen_number() const { return screen_number_; }
  xcb_ewmh_connection_t& ewmh() { return ewmh_; }
  xcb_atom_t wm_state_atom() const { return wm_state_; }
  xcb_atom_t wm_change_state_atom() const { return wm_change_state_; }
  // X-Resource 1.2 or later, which tells the process of a client.
  bool has_client_ids() const { return has_client_ids_; }
  bool has_screen_saver() const { return has_screen_saver_; }

  // The 32-bit values of a property; none when the window or the property is
  // missing or of another type or format.
  std::optional<std::vector<std::uint32_t>> read_property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
  // The first value of such a property.
  std::optional<std::uint32_t> read_first_property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

  // Sends the request behind `cookie` and answers whether the server took it.
  bool succeeded(xcb_void_cookie_t cookie);

 private:
  X11Connection(xcb_connection_t* connection, int screen_number);
  bool initialise();

  xcb_connection_t* connection_;
  int screen_number_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_ewmh_connection_t ewmh_{};
  bool ewmh_ready_ = false;
  xcb_atom_t wm_state_ = XCB_ATOM_NONE;
  xcb_atom_t wm_change_state_ = XCB_ATOM_NONE;
  bool has_client_ids_ = false;
  bool has_screen_saver_ = false;
};

// Frees an xcb reply or error when it goes out of scope.
struct FreeDeleter {
  void operator()(void* pointer) const;
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

}  // namespace zembo::platform::x11
