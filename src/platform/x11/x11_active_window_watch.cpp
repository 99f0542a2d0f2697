#include "src/platform/x11/x11_active_window_watch.h"

#include <utility>

#include "src/platform/x11/x11_window_queries.h"

namespace zembo::platform::x11 {

std::unique_ptr<X11ActiveWindowWatch> X11ActiveWindowWatch::open(const char* display) {
  auto connection = X11Connection::open(display);
  if (!connection) return nullptr;
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  if (!(*connection)
           ->succeeded(xcb_change_window_attributes_checked((*connection)->raw(), (*connection)->root(),
                                                            XCB_CW_EVENT_MASK, &mask))) {
    return nullptr;
  }
  return std::unique_ptr<X11ActiveWindowWatch>(new X11ActiveWindowWatch(std::move(*connection)));
}

X11ActiveWindowWatch::X11ActiveWindowWatch(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

ProcessId X11ActiveWindowWatch::window_process_id(WindowId window) {
  return x11::window_process_id(*connection_, window);
}

std::optional<WindowId> X11ActiveWindowWatch::next_active_window() {
  const xcb_atom_t active = connection_->ewmh()._NET_ACTIVE_WINDOW;
  while (true) {
    const XcbReply<xcb_generic_event_t> event(xcb_wait_for_event(connection_->raw()));
    if (!event) return std::nullopt;
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
    if (change->window == connection_->root() && change->atom == active) return read_active_window(*connection_);
  }
}

}  // namespace zembo::platform::x11
