/*
 * Plays the tray's side of the system tray and XEmbed protocols for tests. Starting creates the
 * tray window, takes the selection, announces the tray and then launches a thread that handles the
 * connection's events: dock requests add icons to a list, and unmapping, destroying or reparenting
 * an icon takes it out. Other threads read that list under a mutex to count icons or to get a
 * point to click. Stopping wakes the thread through an eventfd and joins it before the window is
 * destroyed.
 */
#include "src/platform/gtk/testing/xembed_tray_host.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zembo::platform::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t system_tray_request_dock = 0;
constexpr std::uint32_t xembed_embedded_notify = 0;

}  // namespace

bool XEmbedTrayHost::start(int x, int y) {
  if (!x_.connected()) return false;
  x_position_ = x;
  y_position_ = y;
  xcb_connection_t* c = x_.connection();
  const xcb_atom_t selection = x_.atom("_NET_SYSTEM_TRAY_S0");
  opcode_atom_ = x_.atom("_NET_SYSTEM_TRAY_OPCODE");
  xembed_atom_ = x_.atom("_XEMBED");

  // Override-redirect: the window manager leaves the tray where it is put.
  tray_ = xcb_generate_id(c);
  // The values must follow the order of their mask bits: background, override-redirect, events.
  // The event mask reports what happens to the tray's children, which serve() needs to drop icons.
  const std::uint32_t values[] = {0x404040, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  // Four icons of 24 pixels fill the width of 96; a fifth, docked at 96, lies outside the window.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, tray_, x_.root(), static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), icon_size * 4, icon_size, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  const std::uint32_t horizontal = 0;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, tray_, x_.atom("_NET_SYSTEM_TRAY_ORIENTATION"), XCB_ATOM_CARDINAL, 32,
                      1, &horizontal);
  const std::uint32_t size = icon_size;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, tray_, x_.atom("_NET_SYSTEM_TRAY_ICON_SIZE"), XCB_ATOM_CARDINAL, 32, 1,
                      &size);
  xcb_map_window(c, tray_);
  xcb_set_selection_owner(c, tray_, selection, XCB_CURRENT_TIME);

  // Icons already waiting for a tray learn of this one from the MANAGER message.
  xcb_client_message_event_t manager{};
  manager.response_type = XCB_CLIENT_MESSAGE;
  manager.format = 32;
  manager.window = x_.root();
  manager.type = x_.atom("MANAGER");
  manager.data.data32[0] = XCB_CURRENT_TIME;
  manager.data.data32[1] = selection;
  manager.data.data32[2] = tray_;
  // Reaches the clients that selected structure events on the root. The selection is taken before
  // this, so a client that looks up its owner on this message finds the tray.
  xcb_send_event(c, 0, x_.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
  x_.flush();

  // Taking a selection has no reply, so the server is asked who owns it now.
  auto owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  const bool owned = owner != nullptr && owner->owner == tray_;
  std::free(owner);
  if (!owned) return false;

  // Made before the thread starts, since serve() polls it.
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { serve(); });
  return true;
}

void XEmbedTrayHost::stop() {
  // The thread uses the descriptor and the tray window, so it is joined before either goes. The
  // resets below let a second call, such as the destructor's after an explicit stop, find nothing
  // to do.
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    (void)::write(wake_fd_, &one, sizeof one);
    thread_.join();
  }
  if (wake_fd_ >= 0) ::close(wake_fd_);
  wake_fd_ = -1;
  if (tray_ != 0 && x_.connected()) {
    xcb_destroy_window(x_.connection(), tray_);
    x_.flush();
    tray_ = 0;
  }
}

void XEmbedTrayHost::serve() {
  xcb_connection_t* c = x_.connection();
  while (true) {
    // Empties XCB's queue before sleeping: the round trips in dock() can read events into that
    // queue, and poll() on the socket would not wake for them.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const auto type = event->response_type & 0x7f;
      if (type == XCB_CLIENT_MESSAGE) {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        // The data words are the time, the opcode and, for a dock request, the icon's window.
        if (message->type == opcode_atom_ && message->data.data32[1] == system_tray_request_dock) {
          dock(message->data.data32[2]);
        }
      } else if (type == XCB_DESTROY_NOTIFY) {
        forget(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
      } else if (type == XCB_UNMAP_NOTIFY) {
        // Hidden by its program: no longer an icon to click. The icon's own
        // window also reports the unmapping that docking it may cause.
        auto* hidden = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        if (hidden->event == tray_) forget(hidden->window);
      } else if (type == XCB_REPARENT_NOTIFY) {
        // An icon taken out of the tray (GTK does so before it drops one).
        auto* moved = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
        // The reparenting that dock() does names `tray_` as the parent and so drops nothing.
        if (moved->parent != tray_) forget(moved->window);
      }
      std::free(event);
    }
    // Ends the thread when the connection breaks, as no further event can come.
    if (xcb_connection_has_error(c) != 0) return;
    pollfd watched[] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    ::poll(watched, 2, -1);
    if ((watched[1].revents & POLLIN) != 0) return;
  }
}

// The end of an icon can be reported twice, through the tray and through the icon's own window.
// The second report, or one for a window never docked, matches nothing and is harmless.
void XEmbedTrayHost::forget(xcb_window_t icon) {
  std::lock_guard lock(mutex_);
  std::erase_if(icons_, [&](const Docked& docked) { return docked.window == icon; });
}

void XEmbedTrayHost::dock(xcb_window_t icon) {
  xcb_connection_t* c = x_.connection();
  // Follows the icon's window before anything else, so its end is seen even
  // before it is docked; one already gone (GTK drops a window right after
  // asking to dock it when it renames the icon) is no icon.
  const std::uint32_t follow = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  if (xcb_generic_error_t* gone =
          xcb_request_check(c, xcb_change_window_attributes_checked(c, icon, XCB_CW_EVENT_MASK, &follow))) {
    std::free(gone);
    return;
  }
  std::string name;
  if (auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, icon, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                                           nullptr)) {
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply));
    // WM_CLASS holds two null-terminated strings, so "mail\0Mail\0" gives "mail"; the length
    // bounds the search when no null is there.
    name.assign(text, strnlen(text, static_cast<std::size_t>(xcb_get_property_value_length(reply))));
    std::free(reply);
  }
  // The first free place from the left.
  std::int16_t left = 0;
  {
    std::lock_guard lock(mutex_);
    // With icons at 0 and 48, the new one goes to 24. The place stays free after the lock is
    // released, because only the serving thread changes the list.
    while (std::any_of(icons_.begin(), icons_.end(), [&](const Docked& d) { return d.left == left; }))
      left += icon_size;
  }
  xcb_reparent_window(c, icon, tray_, left, 0);
  const std::uint32_t size[] = {icon_size, icon_size};
  xcb_configure_window(c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_map_window(c, icon);

  xcb_client_message_event_t embedded{};
  embedded.response_type = XCB_CLIENT_MESSAGE;
  embedded.format = 32;
  embedded.window = icon;
  embedded.type = xembed_atom_;
  embedded.data.data32[0] = XCB_CURRENT_TIME;
  embedded.data.data32[1] = xembed_embedded_notify;
  // The detail and protocol version words stay 0 from the initialisation above.
  embedded.data.data32[3] = tray_;
  xcb_send_event(c, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&embedded));
  x_.flush();
  // Listed only after the round trip, so whoever finds the icon knows that the server has handled
  // its placing. If the icon ended meanwhile, that event is still queued and serve() removes the
  // entry next.
  std::lock_guard lock(mutex_);
  icons_.push_back({icon, left, std::move(name)});
}

std::size_t XEmbedTrayHost::docked_count() {
  std::lock_guard lock(mutex_);
  return icons_.size();
}

std::optional<std::pair<int, int>> XEmbedTrayHost::icon_center(const std::string& name) {
  std::lock_guard lock(mutex_);
  for (const Docked& docked : icons_) {
    // With the tray at (100, 50), an icon at left 24 has its centre at (136, 62).
    if (docked.name == name) return std::pair{x_position_ + docked.left + icon_size / 2, y_position_ + icon_size / 2};
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> XEmbedTrayHost::wait_for_icon(const std::string& name,
                                                                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // Looks before checking the time, so even a limit of zero finds an icon that is already
    // docked.
    if (auto center = icon_center(name)) return center;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace zembo::platform::testing
