/*
 * Walks the X window tree to find a program's window and judges from its pixels whether anything
 * is drawn in it. The connection and root obtained first feed the search, and the window found
 * feeds the pixel check. No state is kept between calls, and a failed request counts as not found
 * or not drawn, so a caller can simply ask again. Replies are freed here, while a successful
 * connection is the caller's to disconnect.
 */
#include "src/app/tools/x_window_watch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zembo::tools {
namespace {

std::string text_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                             nullptr);
  std::string text;
  // Only byte-wise properties are text; an absent one has format 0 and gives an empty string, just
  // like a failed request.
  if (reply != nullptr && reply->format == 8) {
    text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  }
  std::free(reply);
  return text;
}

}  // namespace

std::optional<DisplayConnection> connect_to_display() {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection) != 0) {
    (void)std::fprintf(stderr, "cannot reach the display\n");
    // xcb_connect returns an object even on failure, and it still has to be released.
    xcb_disconnect(connection);
    return std::nullopt;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // The display name selects the screen: ":0.1" steps once, to the second one.
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  return DisplayConnection{connection, screens.data->root};
}

std::optional<xcb_window_t> find_shown_window(xcb_connection_t* connection, xcb_window_t parent,
                                              std::string_view wm_class, std::string_view title) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
  if (tree == nullptr) return std::nullopt;
  // WM_CLASS holds the instance name, then the class, each ending in a zero.
  const std::string instance = std::string(wm_class) + '\0';
  std::optional<xcb_window_t> found;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    const std::string window_class = text_property(connection, children[i], XCB_ATOM_WM_CLASS);
    if (window_class.empty()) {
      // A window manager's frame: the program's window is inside it.
      found = find_shown_window(connection, children[i], wm_class, title);
      continue;
    }
    // The title is requested only after the class matches, sparing a round trip for other windows.
    if (!window_class.starts_with(instance) || text_property(connection, children[i], XCB_ATOM_WM_NAME) != title) {
      continue;
    }
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
    // Viewable means that the window and all its ancestors are mapped, so one inside a hidden
    // frame does not count.
    if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE) found = children[i];
    std::free(attributes);
  }
  // The child list lies inside this reply, so it is freed only after the loop.
  std::free(tree);
  return found;
}

bool window_drawn(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (geometry == nullptr) return false;
  const std::uint16_t width = geometry->width;
  const std::uint16_t height = geometry->height;
  std::free(geometry);
  xcb_get_image_reply_t* image =
      xcb_get_image_reply(connection,
                          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u),
                          nullptr);
  // The server refuses the image when, for instance, the window was hidden after it was found.
  if (image == nullptr) return false;
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
  const int count = xcb_get_image_data_length(image) / 4;
  bool varied = false;
  // The mask drops the top byte, so 0xff202020 and 0x00202020 count as the same colour. The scan
  // stops at the first difference; with fewer than two pixels it never runs and the answer is
  // false.
  for (int i = 1; i < count && !varied; ++i) varied = (pixels[i] & 0xffffff) != (pixels[0] & 0xffffff);
  std::free(image);
  return varied;
}

}  // namespace zembo::tools
