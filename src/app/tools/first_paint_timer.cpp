// Measuring aid, not part of Zembo: starts the executable given as the first
// argument (with the rest as its arguments), watches the display for the
// quick panel and prints the milliseconds from just before the process was
// started to the first time the panel shows more than one colour, that is
// the first frame with the page drawn in it. Then ends the program with
// SIGTERM. scripts/measure-start-time.sh runs it several times.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string text_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
  std::string text;
  if (reply != nullptr && reply->format == 8) {
    text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  }
  std::free(reply);
  return text;
}

// The shown window of class "zembo" titled "Zembo", searched below `parent`.
std::optional<xcb_window_t> find_panel(xcb_connection_t* connection, xcb_window_t parent) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
  if (tree == nullptr) return std::nullopt;
  std::optional<xcb_window_t> found;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    const std::string wm_class = text_property(connection, children[i], XCB_ATOM_WM_CLASS);
    if (wm_class.empty()) {
      found = find_panel(connection, children[i]);
      continue;
    }
    if (!wm_class.starts_with(std::string("zembo\0", 6)) ||
        text_property(connection, children[i], XCB_ATOM_WM_NAME) != "Zembo") {
      continue;
    }
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, children[i]), nullptr);
    if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE) found = children[i];
    std::free(attributes);
  }
  std::free(tree);
  return found;
}

// True once the window's pixels are not all one colour.
bool painted(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (geometry == nullptr) return false;
  const std::uint16_t width = geometry->width;
  const std::uint16_t height = geometry->height;
  std::free(geometry);
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u), nullptr);
  if (image == nullptr) return false;
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
  const int count = xcb_get_image_data_length(image) / 4;
  bool varied = false;
  for (int i = 1; i < count && !varied; ++i) varied = (pixels[i] & 0xffffff) != (pixels[0] & 0xffffff);
  std::free(image);
  return varied;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <zembo executable> [arguments...]\n", argv[0]);
    return 2;
  }
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "cannot reach the display\n");
    return 2;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;

  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  int result = 1;
  bool shown = false;
  const auto deadline = started + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "zembo ended before its quick panel was drawn\n");
      return 1;
    }
    auto panel = find_panel(connection, root);
    if (panel && !shown) {
      shown = true;
      // On the error output, so the script reads only the figure asked for.
      std::fprintf(stderr, "shown after %.0f ms\n",
                   std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    if (panel && painted(connection, *panel)) {
      const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
      std::printf("%.0f\n", elapsed.count());
      result = 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (result != 0) std::fprintf(stderr, "no quick panel drawn within 60 s\n");
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  xcb_disconnect(connection);
  return result;
}
