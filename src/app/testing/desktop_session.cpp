/*
 * Looks at and acts on an X display as a client of its own, with blocking XCB requests and XTest
 * input. Window lookups rest on one walk of the window tree: collect fills a list of snapshots,
 * and find, wait_for and shown_zembo_window filter a new list on every call. Pointer calls end in
 * a round trip, so the server has handled them on return. ActivityKeeper holds a separate session,
 * and so a separate connection, for its background thread.
 */
#include "src/app/testing/desktop_session.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zembo::app::testing {
namespace {

using namespace std::chrono_literals;

// Owns a reply that XCB allocated with malloc and frees it at the end of the scope. A null reply,
// as after a failed request, tests false and is harmless to free. Keep one holder per reply; two
// would free it twice.
template <class Reply>
struct Freed {
  Reply* reply;
  ~Freed() { std::free(reply); }
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

// Steps from the first screen to the one the display name selects: number 0 takes no step, number
// 1 takes one.
xcb_screen_t* first_screen(xcb_connection_t* connection, int screen_number) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  return screens.data;
}

// Requests are buffered and answered in order. Waiting for the reply to this cheap one sends the
// buffer and shows that the server has dealt with everything before it.
void round_trip(xcb_connection_t* connection) {
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace

DesktopSession::DesktopSession() {
  int screen_number = 0;
  // The null name means the DISPLAY variable. xcb_connect returns a connection object even on
  // failure, hence the error check instead of a null check.
  connection_ = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection_) != 0) throw std::runtime_error("cannot reach the display");
  root_ = first_screen(connection_, screen_number)->root;
}

DesktopSession::~DesktopSession() { xcb_disconnect(connection_); }

// The 0 asks the server to create the atom if it does not exist yet, so NONE comes back just when
// the request fails.
xcb_atom_t DesktopSession::atom(const std::string& name) {
  Freed reply{xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr)};
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string DesktopSession::atom_name(xcb_atom_t atom) {
  Freed reply{xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr)};
  if (!reply) return {};
  // The name in the reply has no terminating zero, so its length must be passed along.
  return std::string(xcb_get_atom_name_name(reply.reply),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.reply)));
}

// The length is counted in 32-bit units, so 4096 reads at most 16384 bytes. A property that does
// not exist comes back with format 0 and gives an empty text, as does one that is not made of
// bytes.
std::string DesktopSession::text_property(xcb_window_t window, xcb_atom_t property) {
  Freed reply{xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr)};
  if (!reply || reply->format != 8) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply.reply)));
}

// Windows can vanish between two requests. Each reply is therefore checked on its own, and a field
// whose request failed keeps its default.
void DesktopSession::collect(xcb_window_t window, std::vector<ScreenWindow>& found) {
  Freed tree{xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr)};
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.reply);
  const int count = xcb_query_tree_children_length(tree.reply);
  for (int i = 0; i < count; ++i) {
    const xcb_window_t child = children[i];
    const std::string wm_class = text_property(child, XCB_ATOM_WM_CLASS);
    // A window without a class, such as a window manager's frame, is searched for the client
    // inside it. A window with a class is recorded and not searched further.
    if (wm_class.empty()) {
      collect(child, found);
      continue;
    }
    ScreenWindow info;
    info.id = child;
    // WM_CLASS holds two texts, each ended by a zero byte. In "zembo\0Zembo\0" the split is at 5,
    // which gives the instance "zembo" and, after cutting the rest at its own zero, the class
    // "Zembo".
    const auto split = wm_class.find('\0');
    info.instance_name = wm_class.substr(0, split);
    if (split != std::string::npos) {
      std::string rest = wm_class.substr(split + 1);
      info.class_name = rest.substr(0, rest.find('\0'));
    }
    // The UTF-8 title comes first; the older WM_NAME serves windows that do not set it.
    info.title = text_property(child, atom("_NET_WM_NAME"));
    if (info.title.empty()) info.title = text_property(child, XCB_ATOM_WM_NAME);
    Freed attributes{
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, child), nullptr)};
    if (attributes) {
      // Viewable means that the window and all its ancestors are mapped, so a window inside a
      // hidden frame does not count as shown.
      info.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      info.override_redirect = attributes->override_redirect != 0;
    }
    Freed geometry{xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, child), nullptr)};
    // Geometry gives a position relative to the parent, often a frame. Translating the window's
    // own 0,0 to the root gives the place on the screen.
    Freed place{xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, child, root_, 0, 0),
                                                nullptr)};
    if (geometry && place) {
      info.x = place->dst_x;
      info.y = place->dst_y;
      info.width = geometry->width;
      info.height = geometry->height;
    }
    Freed type{xcb_get_property_reply(connection_,
                                      xcb_get_property(connection_, 0, child, atom("_NET_WM_WINDOW_TYPE"),
                                                       XCB_ATOM_ATOM, 0, 1),
                                      nullptr)};
    // One atom takes 4 bytes; a shorter value means the type is not set.
    if (type && xcb_get_property_value_length(type.reply) >= 4) {
      std::string name = atom_name(*static_cast<const xcb_atom_t*>(xcb_get_property_value(type.reply)));
      const std::string prefix = "_NET_WM_WINDOW_TYPE_";
      info.window_type = name.starts_with(prefix) ? name.substr(prefix.size()) : name;
    }
    found.push_back(std::move(info));
  }
}

std::vector<ScreenWindow> DesktopSession::windows() {
  std::vector<ScreenWindow> found;
  collect(root_, found);
  return found;
}

// With several matches the first in the server's order wins, which among siblings is the lowest in
// the stack.
std::optional<ScreenWindow> DesktopSession::find(const std::function<bool(const ScreenWindow&)>& matches) {
  for (ScreenWindow& window : windows()) {
    if (matches(window)) return window;
  }
  return std::nullopt;
}

std::optional<ScreenWindow> DesktopSession::wait_for(const std::function<bool(const ScreenWindow&)>& matches,
                                                     std::chrono::milliseconds limit) {
  // The look comes before the deadline check, so even a limit of zero looks once. A limit of 250
  // ms looks at about 0, 100, 200 and 300 ms and then gives up.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (auto found = find(matches)) return found;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(100ms);
  }
}

std::optional<ScreenWindow> DesktopSession::shown_zembo_window(const std::string& title) {
  return find([&](const ScreenWindow& window) {
    return window.viewable && window.instance_name == "zembo" && window.title == title;
  });
}

xcb_window_t DesktopSession::active_window() {
  Freed reply{
      xcb_get_property_reply(connection_,
                             xcb_get_property(connection_, 0, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
                             nullptr)};
  // 0 stands for no active window as well as for a property that could not be read.
  if (!reply || xcb_get_property_value_length(reply.reply) < 4) return 0;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.reply));
}

std::optional<Rectangle> DesktopSession::geometry(xcb_window_t window) {
  Freed size{xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr)};
  Freed place{xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0),
                                              nullptr)};
  if (!size || !place) return std::nullopt;
  return Rectangle{place->dst_x, place->dst_y, size->width, size->height};
}

void DesktopSession::click_into(xcb_window_t window) {
  // Aims at the middle with button 1, the left one: x 100 and width 300 click at 250. The press
  // goes to whatever is on top there, and a window that is gone gets no click.
  if (auto where = geometry(window)) click(where->x + where->width / 2, where->y + where->height / 2, 1);
}

Rectangle DesktopSession::work_area() {
  Freed reply{xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root_, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr)};
  // The property holds four 32-bit numbers per desktop. Just the first desktop's 16 bytes are
  // read, and with fewer the whole screen stands in.
  if (!reply || xcb_get_property_value_length(reply.reply) < 16) return screen_size();
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.reply));
  return {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
          static_cast<int>(values[3])};
}

Rectangle DesktopSession::screen_size() {
  Freed geometry{xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr)};
  return geometry ? Rectangle{0, 0, geometry->width, geometry->height} : Rectangle{};
}

void DesktopSession::move_pointer(int x, int y) {
  // Detail 0 makes the coordinates absolute on the root window; the 1 in move_pointer_by makes
  // them an offset from the current place.
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 0);
  round_trip(connection_);
}

void DesktopSession::move_pointer_by(int dx, int dy) {
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE, static_cast<std::int16_t>(dx),
                      static_cast<std::int16_t>(dy), 0);
  round_trip(connection_);
}

void DesktopSession::click(int x, int y, int button) {
  move_pointer(x, y);
  // The pause gives the program under the pointer time to take in the motion before the press
  // arrives. Press and release carry no position and happen where the pointer is.
  std::this_thread::sleep_for(150ms);
  const auto detail = static_cast<std::uint8_t>(button);
  xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  round_trip(connection_);
  std::this_thread::sleep_for(100ms);
  xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  round_trip(connection_);
}

bool screenshot(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  const std::string command = "import -window root '" + file.string() + "' 2>/dev/null";
  // Needs ImageMagick's import on the path. A zero status alone is not enough; the file must be
  // there too.
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

ActivityKeeper::ActivityKeeper() {
  // The first nudge runs before the thread exists, so the user counts as active as soon as the
  // constructor returns.
  nudge();
  thread_ = std::thread([this] {
    while (!stopping_.load()) {
      // Twenty naps of 100 ms make the two seconds. Checking the flag between them lets the
      // destructor finish in about a tenth of a second instead of waiting out the whole pause.
      for (int i = 0; i < 20 && !stopping_.load(); ++i) std::this_thread::sleep_for(100ms);
      if (!stopping_.load()) nudge();
    }
  });
}

ActivityKeeper::~ActivityKeeper() {
  stopping_.store(true);
  // The thread uses the session and the step counter, so it has to end before the members are
  // destroyed.
  thread_.join();
}

void ActivityKeeper::nudge() {
  // One pixel to and fro, relative to wherever the pointer is, so a click
  // the test is making lands where it was aimed.
  ++step_;
  // Step 1 moves left, step 2 moves right, and so on, so the pointer does not drift away over a
  // long test.
  session_.move_pointer_by(step_ % 2 == 0 ? 1 : -1, 0);
}

}  // namespace zembo::app::testing
