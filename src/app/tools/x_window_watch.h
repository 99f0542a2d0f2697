// Measuring aids' view of the display: finds a program's shown top-level
// window by class and title and tells whether its page has been drawn. Reads
// only; every call is one or a few round trips to the X server, so callers
// poll it every few milliseconds.
#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string_view>

namespace zembo::tools {

struct DisplayConnection {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
};

// The default display and its screen's root window, or none (the reason
// already written to the error output).
std::optional<DisplayConnection> connect_to_display();

// The viewable window of class `wm_class` titled exactly `title`, searched
// below `parent` (the root window, usually), or none.
std::optional<xcb_window_t> find_shown_window(xcb_connection_t* connection, xcb_window_t parent,
                                              std::string_view wm_class, std::string_view title);

// True once the window's pixels are not all one colour: the first frame with
// its page drawn in it.
bool window_drawn(xcb_connection_t* connection, xcb_window_t window);

}  // namespace zembo::tools
