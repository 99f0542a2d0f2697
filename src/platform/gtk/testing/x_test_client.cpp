/*
 * Gives a test its own view of the X server through XCB: questions about windows wait for the
 * server's reply, and input goes in through XTest. Numeric properties are read through one shared
 * helper, with atoms looked up by name on each call. Methods that only send something end with a
 * round trip, so the server has handled it when they return, though the program receiving it may
 * not have. The request methods use the connection without checking it, so a caller first asks
 * whether connecting worked.
 */
#include "src/platform/gtk/testing/x_test_client.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace zembo::platform::testing {
namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// XCB hands over a reply as malloc'ed memory that the caller must free. A null reply, from a
// failed request, is fine here: unique_ptr skips its deleter for null.
template <class T>
Reply<T> owned(T* reply) {
  return Reply<T>(reply, &std::free);
}

}  // namespace

XTestClient::XTestClient() {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  // xcb_connect() never returns null: a failed connection is an object too and must be
  // disconnected. `connection_` then stays null, which is what connected() reports.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return;
  }
  connection_ = connection;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // Steps to the screen that $DISPLAY names: ":61.1" gives screen number 1, so one step from the
  // first root.
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  root_ = screens.data->root;
}

XTestClient::~XTestClient() {
  // Closing the connection also ends `own_window_`, and with it the hold on a selection.
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

xcb_atom_t XTestClient::atom(const std::string& name) {
  // The 0 (only_if_exists) lets the server create an unknown atom, so XCB_ATOM_NONE comes back
  // only when the request fails.
  auto reply = owned(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string XTestClient::atom_name(xcb_atom_t atom) {
  auto reply = owned(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
  if (!reply) return {};
  // The name in the reply has no terminating null, so its length is passed along.
  return std::string(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

std::optional<std::vector<std::uint32_t>> XTestClient::cardinals(xcb_window_t window, xcb_atom_t property,
                                                                 xcb_atom_t type) {
  auto reply = owned(
      xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024), nullptr));
  // A missing property has type NONE. One of another type than asked for reports its real type but
  // carries no data, so a 32-bit one gives an empty vector; callers check the size before they
  // take a value.
  if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) return std::nullopt;
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes, four to a value: 12 bytes give 3 values. The limit of 1024 in the
  // request counts 32-bit units, so a longer list is cut there.
  return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

std::optional<xcb_window_t> XTestClient::find_window(const std::string& title) {
  auto clients = cardinals(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  if (!clients) return std::nullopt;
  const xcb_atom_t net_wm_name = atom("_NET_WM_NAME");
  const xcb_atom_t utf8 = atom("UTF8_STRING");
  for (xcb_window_t window : *clients) {
    // Tries the UTF-8 title first, then WM_NAME in whatever text type it has. The bytes must match
    // exactly, and the first match in the client list wins.
    for (auto [property, type] :
         {std::pair{net_wm_name, utf8}, std::pair{xcb_atom_t{XCB_ATOM_WM_NAME}, xcb_atom_t{XCB_ATOM_ANY}}}) {
      auto reply =
          owned(xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024),
                                       nullptr));
      if (!reply || reply->type == XCB_ATOM_NONE) continue;
      const std::string name(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
      if (name == title) return window;
    }
  }
  return std::nullopt;
}

std::optional<bool> XTestClient::accepts_input(xcb_window_t window) {
  auto hints = cardinals(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
  constexpr std::uint32_t input_hint = 1;
  // The first word of WM_HINTS holds the flags and the second the input field, which means
  // something only when its flag is set.
  if (!hints || hints->size() < 2 || ((*hints)[0] & input_hint) == 0) return std::nullopt;
  return (*hints)[1] != 0;
}

std::optional<std::uint32_t> XTestClient::user_time(xcb_window_t window) {
  auto values = cardinals(window, atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL);
  if (!values || values->empty()) {
    // GTK may keep the time on a separate window named by _NET_WM_USER_TIME_WINDOW.
    auto time_window = cardinals(window, atom("_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW);
    if (!time_window || time_window->empty()) return std::nullopt;
    values = cardinals(time_window->front(), atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL);
    if (!values || values->empty()) return std::nullopt;
  }
  return values->front();
}

std::vector<std::string> XTestClient::atom_list(xcb_window_t window, const std::string& property) {
  std::vector<std::string> names;
  if (auto atoms = cardinals(window, atom(property), XCB_ATOM_ATOM)) {
    for (std::uint32_t value : *atoms) names.push_back(atom_name(value));
  }
  return names;
}

bool XTestClient::is_viewable(xcb_window_t window) {
  auto reply =
      owned(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
  // Viewable means that the window and all its ancestors are mapped. A window already destroyed
  // gives no reply and counts as not viewable.
  return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<xcb_window_t> XTestClient::active_window() {
  auto values = cardinals(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  if (!values || values->empty()) return std::nullopt;
  // A stored 0, by which a window manager says that no window is active, comes back as 0 and not
  // as nullopt.
  return values->front();
}

std::optional<XRect> XTestClient::geometry(xcb_window_t window) {
  auto size = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  // The position in the geometry reply is relative to the parent, which may be the window
  // manager's frame, so the window's corner (0, 0) is translated to the root instead.
  auto place =
      owned(xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0),
                                            nullptr));
  if (!size || !place) return std::nullopt;
  return XRect{place->dst_x, place->dst_y, size->width, size->height};
}

void XTestClient::move_pointer(int x, int y) {
  // Detail 0 makes the position absolute on the root; 1 would make it a relative move.
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 0);
  flush();
}

void XTestClient::press(int button) {
  xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0,
                      0, 0);
  flush();
}

void XTestClient::release(int button) {
  xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0,
                      0, 0);
  flush();
}

std::optional<std::uint8_t> XTestClient::keycode_of(std::uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const std::uint8_t first = setup->min_keycode;
  // X keycodes lie between 8 and 255, so the count is at most 248 and fits the byte that the
  // request takes.
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
  auto map =
      owned(xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr));
  if (!map) return std::nullopt;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int per_key = map->keysyms_per_keycode;
  for (int key = 0; key < count; ++key) {
    // The first keysym of a key is the one it gives without a modifier.
    if (per_key != 0 && keysyms[key * per_key] == keysym) return static_cast<std::uint8_t>(first + key);
  }
  return std::nullopt;
}

bool XTestClient::tap_key(std::uint32_t keysym, std::initializer_list<std::uint32_t> held) {
  const std::optional<std::uint8_t> keycode = keycode_of(keysym);
  if (!keycode) return false;
  // All modifiers are looked up before any press is sent, so a false return leaves no key held
  // down.
  std::vector<std::uint8_t> modifiers;
  for (std::uint32_t modifier : held) {
    const std::optional<std::uint8_t> modifier_code = keycode_of(modifier);
    if (!modifier_code) return false;
    modifiers.push_back(*modifier_code);
  }
  for (std::uint8_t modifier : modifiers) {
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  xcb_test_fake_input(connection_, XCB_KEY_PRESS, *keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  // Released in reverse: after Control and Shift go down, Shift comes up first. Without these
  // releases the keys would stay down on the server and change later input.
  for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  flush();
  return true;
}

void XTestClient::hold_selection(const std::string& selection) {
  // A selection is owned by a window, so a small input-only one is made on first use. It is never
  // mapped, and later selections share it.
  if (own_window_ == 0) {
    own_window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, own_window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
  }
  xcb_set_selection_owner(connection_, own_window_, atom(selection), XCB_CURRENT_TIME);
  flush();
}

void XTestClient::watch_root_messages() {
  // Messages to the window manager are sent for substructure redirection and
  // notification, so a client selecting the latter gets a copy.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  flush();
}

std::size_t XTestClient::root_messages(const std::string& type, xcb_window_t window) {
  const xcb_atom_t wanted = atom(type);  // its reply comes after every event sent before it
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // An event sent by a program has the top bit of response_type set; the mask removes it, as the
    // comparison would fail otherwise.
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
      root_messages_.emplace_back(message->type, message->window);
    }
    std::free(event);
  }
  // `root_messages_` is never emptied, so the count is a running total, and messages of other
  // types or windows stay for later questions.
  return static_cast<std::size_t>(std::count(root_messages_.begin(), root_messages_.end(), std::pair{wanted, window}));
}

void XTestClient::flush() {
  // A round trip, so the server has handled everything sent before.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace zembo::platform::testing
