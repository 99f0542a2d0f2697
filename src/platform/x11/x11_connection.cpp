#include "src/platform/x11/x11_connection.h"

#include <xcb/res.h>
#include <xcb/screensaver.h>

#include <cstdlib>
#include <cstring>

namespace zembo::platform::x11 {
namespace {

xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_generic_error_t* error = nullptr;
  const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, &error));
  std::free(error);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

void FreeDeleter::operator()(void* pointer) const { std::free(pointer); }

std::expected<std::unique_ptr<X11Connection>, std::string> X11Connection::open(const char* display) {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(display, &screen_number);
  const int failure = xcb_connection_has_error(connection);
  if (failure != 0) {
    xcb_disconnect(connection);
    return std::unexpected("cannot connect to the X display (xcb error " + std::to_string(failure) + ")");
  }
  std::unique_ptr<X11Connection> opened(new X11Connection(connection, screen_number));
  if (!opened->initialise())
    return std::unexpected(std::string("the X display has no screen ") + std::to_string(screen_number));
  return opened;
}

X11Connection::X11Connection(xcb_connection_t* connection, int screen_number)
    : connection_(connection), screen_number_(screen_number) {}

X11Connection::~X11Connection() {
  if (ewmh_ready_) xcb_ewmh_connection_wipe(&ewmh_);
  xcb_disconnect(connection_);
}

bool X11Connection::initialise() {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screen_number_ && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return false;
  root_ = screens.data->root;

  xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
  xcb_generic_error_t* error = nullptr;
  ewmh_ready_ = xcb_ewmh_init_atoms_replies(&ewmh_, cookies, &error) != 0;
  std::free(error);
  if (!ewmh_ready_) return false;
  wm_state_ = intern_atom(connection_, "WM_STATE");
  wm_change_state_ = intern_atom(connection_, "WM_CHANGE_STATE");

  const xcb_query_extension_reply_t* res = xcb_get_extension_data(connection_, &xcb_res_id);
  if (res != nullptr && res->present) {
    const XcbReply<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(connection_, xcb_res_query_version(connection_, 1, 2), nullptr));
    has_client_ids_ =
        version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
  }
  const xcb_query_extension_reply_t* saver = xcb_get_extension_data(connection_, &xcb_screensaver_id);
  has_screen_saver_ = saver != nullptr && saver->present;
  return true;
}

std::optional<std::vector<std::uint32_t>> X11Connection::read_property32(xcb_window_t window, xcb_atom_t property,
                                                                         xcb_atom_t type) {
  if (window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE) return std::nullopt;
  const xcb_get_property_cookie_t cookie = xcb_get_property(connection_, 0, window, property, type, 0, 64);
  xcb_generic_error_t* error = nullptr;
  const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, &error));
  std::free(error);
  if (!reply || reply->type != type || reply->format != 32) return std::nullopt;
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
  return std::vector<std::uint32_t>(values, values + count);
}

std::optional<std::uint32_t> X11Connection::read_first_property32(xcb_window_t window, xcb_atom_t property,
                                                                  xcb_atom_t type) {
  std::optional<std::vector<std::uint32_t>> values = read_property32(window, property, type);
  if (!values || values->empty()) return std::nullopt;
  return values->front();
}

bool X11Connection::succeeded(xcb_void_cookie_t cookie) {
  xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
  const bool ok = error == nullptr && xcb_connection_has_error(connection_) == 0;
  std::free(error);
  return ok;
}

}  // namespace zembo::platform::x11
