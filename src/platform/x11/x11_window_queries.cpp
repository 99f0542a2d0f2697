/*
 * Answers which window is active and which process owns a window, with plain requests on the
 * caller's connection. The owner lookup sends its questions in one batch and then takes the
 * replies in order of trust: existence first, then the X-Resource process id, then the _NET_WM_PID
 * property. Each early return discards the replies it no longer needs.
 */
#include "src/platform/x11/x11_window_queries.h"

#include <xcb/res.h>

#include <cstdlib>

namespace zembo::platform::x11 {
namespace {

// Takes the first id that is marked as a local process id and carries at least one 32-bit value; 0
// means that the reply held none.
ProcessId process_from_client_ids(xcb_res_query_client_ids_reply_t* reply) {
  for (xcb_res_client_id_value_iterator_t ids = xcb_res_query_client_ids_ids_iterator(reply); ids.rem > 0;
       xcb_res_client_id_value_next(&ids)) {
    if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
        xcb_res_client_id_value_value_length(ids.data) >= 1) {
      return *xcb_res_client_id_value_value(ids.data);
    }
  }
  return 0;
}

}  // namespace

WindowId read_active_window(X11Connection& connection) {
  return connection.read_first_property32(connection.root(), connection.ewmh()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW)
      .value_or(XCB_WINDOW_NONE);
}

ProcessId window_process_id(X11Connection& connection, WindowId window) {
  if (window == XCB_WINDOW_NONE) return 0;
  xcb_connection_t* raw = connection.raw();
  // All questions go out together, so each costs no wait of its own. The
  // existence test comes first: X-Resource names the client behind any
  // window id, even one whose window is gone.
  const xcb_get_window_attributes_cookie_t exists_cookie = xcb_get_window_attributes(raw, window);
  const xcb_res_client_id_spec_t spec{.client = window, .mask = XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  std::optional<xcb_res_query_client_ids_cookie_t> ids_cookie;
  // Without client id support the cookie stays empty and the property alone decides.
  if (connection.has_client_ids()) ids_cookie = xcb_res_query_client_ids(raw, 1, &spec);
  const xcb_get_property_cookie_t pid_cookie =
      xcb_get_property(raw, 0, window, connection.ewmh()._NET_WM_PID, XCB_ATOM_CARDINAL, 0, 1);

  xcb_generic_error_t* exists_error = nullptr;
  const XcbReply<xcb_get_window_attributes_reply_t> exists(
      xcb_get_window_attributes_reply(raw, exists_cookie, &exists_error));
  std::free(exists_error);
  if (!exists) {
    // A reply that is neither collected nor discarded would stay queued in the connection.
    if (ids_cookie) xcb_discard_reply(raw, ids_cookie->sequence);
    xcb_discard_reply(raw, pid_cookie.sequence);
    return 0;
  }

  if (ids_cookie) {
    xcb_generic_error_t* error = nullptr;
    const XcbReply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(raw, *ids_cookie, &error));
    std::free(error);
    if (ids) {
      if (const ProcessId process = process_from_client_ids(ids.get()); process != 0) {
        xcb_discard_reply(raw, pid_cookie.sequence);
        return process;
      }
    }
  }
  xcb_generic_error_t* error = nullptr;
  const XcbReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(raw, pid_cookie, &error));
  std::free(error);
  // A missing property still gets a reply, with type none, so the type is tested too. The length
  // is in bytes: 4 make one 32-bit value.
  if (!pid || pid->type != XCB_ATOM_CARDINAL || pid->format != 32 || xcb_get_property_value_length(pid.get()) < 4) {
    return 0;
  }
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get()));
}

}  // namespace zembo::platform::x11
