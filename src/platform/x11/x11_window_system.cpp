#include "src/platform/x11/x11_window_system.h"

#include <xcb/screensaver.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "src/platform/x11/x11_window_queries.h"

namespace zembo::platform::x11 {
namespace {

// ICCCM WM_STATE values.
constexpr std::uint32_t kIconicState = 3;

// EWMH source indication of a pager or taskbar, which window managers let
// through their focus-stealing prevention: giving the focus back after a
// break is the user's own choice of window, not an application's grab.
constexpr std::uint32_t kSourceIndicationPager = 2;

}  // namespace

X11WindowSystem::X11WindowSystem(std::unique_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

ProcessId X11WindowSystem::window_process_id(WindowId window) { return x11::window_process_id(*connection_, window); }

WindowId X11WindowSystem::active_window() { return read_active_window(*connection_); }

bool X11WindowSystem::is_window_visible(WindowId window) {
  if (window == XCB_WINDOW_NONE) return false;
  xcb_generic_error_t* error = nullptr;
  const XcbReply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection_->raw(), xcb_get_window_attributes(connection_->raw(), window),
                                      &error));
  std::free(error);
  if (!attributes) return false;
  // A minimized window is unmapped by its window manager but still counts as shown.
  return attributes->map_state == XCB_MAP_STATE_VIEWABLE || is_minimized(window);
}

bool X11WindowSystem::is_minimized(WindowId window) {
  const std::optional<std::uint32_t> wm_state =
      connection_->read_first_property32(window, connection_->wm_state_atom(), connection_->wm_state_atom());
  if (wm_state == kIconicState) return true;
  xcb_ewmh_connection_t& ewmh = connection_->ewmh();
  const std::optional<std::vector<std::uint32_t>> states =
      connection_->read_property32(window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM);
  return states && std::ranges::find(*states, ewmh._NET_WM_STATE_HIDDEN) != states->end();
}

void X11WindowSystem::unminimize(WindowId window) {
  // Mapping an iconic window is the ICCCM way back to the normal state; a
  // window manager turns it into a map request and restores the window.
  connection_->succeeded(xcb_map_window_checked(connection_->raw(), window));
}

bool X11WindowSystem::activate(WindowId window) {
  xcb_connection_t* raw = connection_->raw();
  if (!window_manager_running()) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    const bool raised =
        connection_->succeeded(xcb_configure_window_checked(raw, window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
    const bool focused =
        connection_->succeeded(xcb_set_input_focus_checked(raw, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
    return raised && focused;
  }
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = connection_->ewmh()._NET_ACTIVE_WINDOW;
  message.data.data32[0] = kSourceIndicationPager;
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = XCB_WINDOW_NONE;
  return connection_->succeeded(
      xcb_send_event_checked(raw, 0, connection_->root(),
                             XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                             reinterpret_cast<const char*>(&message)));
}

std::optional<std::uint64_t> X11WindowSystem::idle_milliseconds() {
  if (!connection_->has_screen_saver()) return std::nullopt;
  xcb_generic_error_t* error = nullptr;
  const XcbReply<xcb_screensaver_query_info_reply_t> info(
      xcb_screensaver_query_info_reply(connection_->raw(),
                                       xcb_screensaver_query_info(connection_->raw(), connection_->root()), &error));
  std::free(error);
  if (!info) return std::nullopt;
  return info->ms_since_user_input;
}

bool X11WindowSystem::window_manager_running() {
  const xcb_atom_t check = connection_->ewmh()._NET_SUPPORTING_WM_CHECK;
  const std::optional<std::uint32_t> child =
      connection_->read_first_property32(connection_->root(), check, XCB_ATOM_WINDOW);
  return child && *child != XCB_WINDOW_NONE &&
         connection_->read_first_property32(*child, check, XCB_ATOM_WINDOW) == child;
}

}  // namespace zembo::platform::x11
