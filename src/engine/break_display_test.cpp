// One break on a real X server (the test script's Xvfb with openbox): the
// engine pass, the batch application and the break windows with GTK, WebKit
// and the X11 probe. It looks at the windows and the focus from its own X
// connection, as another program on the desktop would, and leaves
// screenshots a person can look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "config/embedded_page_assets.h"
#include "config/page_permissions.h"
#include "src/app_windows/desktop_probe_access.h"
#include "src/engine/testing/fake_monotonic_clock.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/x11/spawned_test_window.h"
#include "src/platform/x11/x11_connection.h"
#include "src/platform/x11/x11_desktop_probe.h"
#include "src/state/testing/state_fixture.h"

namespace zembo::engine {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds or the time is up.
template <class Done>
bool pump_until(Done done, std::chrono::milliseconds limit = 15s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so one that already holds succeeds whatever the
  // limit. It runs again on every round, so callers may put a request to be repeated inside it.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // FALSE keeps the call from blocking when nothing is ready. The conditions mostly ask the X
    // server over another connection, which wakes nothing in this loop, so they have to be polled
    // about every 10 ms.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The condition never holds, so this lasts the full time while events are still handled. A plain
// sleep would stop GTK from drawing and posted work from running.
void settle(std::chrono::milliseconds time) {
  pump_until([] { return false; }, time);
}

// Position in root window coordinates and size in pixels. A part whose X request fails stays zero.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The desktop as another program sees it.
class Onlooker {
 public:
  // A failed open leaves the connection null, and the other methods use it unchecked, so
  // `connected()` has to be asserted first.
  Onlooker() {
    auto opened = platform::x11::X11Connection::open();
    if (opened) connection_ = std::move(*opened);
  }
  bool connected() const { return connection_ != nullptr; }

  // Gives 0, which is no window's id, when the property cannot be read.
  platform::WindowId active_window() {
    return connection_
        ->read_first_property32(connection_->root(), connection_->ewmh()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW)
        .value_or(0);
  }

  // The managed, mapped window whose title is `title`.
  std::optional<platform::WindowId> window_titled(const std::string& title) {
    auto clients =
        connection_->read_property32(connection_->root(), connection_->ewmh()._NET_CLIENT_LIST, XCB_ATOM_WINDOW);
    if (!clients) return std::nullopt;
    for (std::uint32_t window : *clients) {
      xcb_ewmh_get_utf8_strings_reply_t name{};
      // A listed window can close before its name is asked for, or have no such name; it is passed
      // over and the search goes on.
      if (!xcb_ewmh_get_wm_name_reply(&connection_->ewmh(), xcb_ewmh_get_wm_name(&connection_->ewmh(), window), &name,
                                      nullptr)) {
        continue;
      }
      // The name is not null-terminated, hence the length, and it must be copied before the wipe
      // frees it. The comparison is exact because "Zembo break" is also the start of "Zembo break
      // heads-up".
      const std::string found(name.strings, name.strings_len);
      xcb_ewmh_get_utf8_strings_reply_wipe(&name);
      if (found == title && is_viewable(window)) return window;
    }
    return std::nullopt;
  }

  // Viewable means that the window and all its ancestors are mapped. A window that is already gone
  // gives no reply and counts as not viewable.
  bool is_viewable(platform::WindowId window) {
    auto* reply = xcb_get_window_attributes_reply(connection_->raw(),
                                                  xcb_get_window_attributes(connection_->raw(), window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
  }

  Placement placement(platform::WindowId window) {
    Placement out;
    xcb_connection_t* raw = connection_->raw();
    if (auto* geometry = xcb_get_geometry_reply(raw, xcb_get_geometry(raw, window), nullptr)) {
      out.width = geometry->width;
      out.height = geometry->height;
      std::free(geometry);
    }
    // The geometry reply's own x and y are relative to the parent, which can be the window
    // manager's frame, so the window's corner is translated to the root instead.
    if (auto* at =
            xcb_translate_coordinates_reply(raw, xcb_translate_coordinates(raw, window, connection_->root(), 0, 0),
                                            nullptr)) {
      out.x = at->dst_x;
      out.y = at->dst_y;
      std::free(at);
    }
    return out;
  }

  // Only sends a request, which the window manager may carry out later or not at all, so callers
  // have to watch `active_window()`. The flush is needed because no reply is awaited that would
  // push the message out.
  void ask_to_activate(platform::WindowId window) {
    xcb_ewmh_request_change_active_window(&connection_->ewmh(), connection_->screen_number(), window,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME, XCB_WINDOW_NONE);
    xcb_flush(connection_->raw());
  }

 private:
  std::unique_ptr<platform::x11::X11Connection> connection_;
};

void screenshot(const std::string& name) {
  const std::filesystem::path out = ZEMBO_SCREENSHOT_DIR;
  std::filesystem::create_directories(out);
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  // A fatal failure here leaves only this function; the test that called it goes on.
  ASSERT_NE(shot, nullptr);
  const std::string file = (out / (name + ".png")).string();
  EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(shot);
  std::printf("screenshot: %s\n", file.c_str());
}

TEST(BreakOnTheDesktop, HeadsUpWithoutFocusThenAnOverlayThenTheFocusComesBack) {
  Onlooker desktop;
  ASSERT_TRUE(desktop.connected()) << "this test needs an X display with a window manager (DISPLAY)";

  // Another program the user works in.
  auto other = platform::x11::spawn_test_window();
  ASSERT_TRUE(other) << other.error();
  // The request is repeated each round, as one sent before the window manager handles the new
  // window could be lost.
  ASSERT_TRUE(pump_until([&] {
    desktop.ask_to_activate(other->window);
    return desktop.active_window() == other->window;
  }));

  shell::AppContext context{config::application_config(config::embedded_page_assets()), config::page_permissions()};
  auto built = platform::GtkApp::build(shell::AppBuilder().take(), std::move(context));
  ASSERT_TRUE(built) << built.error();
  platform::GtkApp& app = *built->release();  // lives for the process, as in the program
  ASSERT_TRUE(app.start([](shell::AppHandle&, const shell::RunEvent&) {}));

  state::testing::StateFixture fixture({.blink_elapsed_secs = 60.0});
  ASSERT_TRUE(app.state().manage(fixture.state));
  auto probe = platform::x11::make_x11_desktop_probe();
  ASSERT_TRUE(probe) << probe.error();
  std::shared_ptr<platform::DesktopProbe> shared_probe = std::move(*probe);
  ASSERT_TRUE(shared_probe->start_foreground_monitor());
  ASSERT_TRUE(app_windows::register_desktop_probe(app, shared_probe));

  auto monotonic = std::make_shared<testing::FakeMonotonicClock>();
  EnginePorts ports{.probe = shared_probe, .monotonic = monotonic, .wait_before_pass = [] {}};
  EngineTimers timers = EngineTimers::starting_at(monotonic->now());
  // Moves both fake clocks by the same step, so 1.0 adds one second of elapsed time and 1000 ms of
  // wall time. The pass only posts its window work; nothing shows until the event loop is pumped.
  auto pass = [&](double seconds) {
    monotonic->advance_secs(seconds);
    fixture.clock->advance(static_cast<std::int64_t>(seconds * 1000));
    return engine_pass(app, *fixture.state, ports, timers);
  };
  settle(500ms);

  // The heads-up: bottom right of the work area, and the user keeps typing
  // where they were.
  ASSERT_EQ(pass(1.0), PassOutcome::ran);
  std::optional<platform::WindowId> heads_up;
  ASSERT_TRUE(pump_until([&] { return (heads_up = desktop.window_titled("Zembo break heads-up")).has_value(); }));
  // Real time, unlike the fake seconds of a pass: a late move or focus change must have happened
  // before the checks below, or they would pass too early.
  settle(1500ms);
  const auto monitor = app.windows().primary_monitor();
  ASSERT_TRUE(monitor && *monitor);
  const shell::PhysicalRect area = (*monitor)->work_area;
  const Placement warning = desktop.placement(*heads_up);
  EXPECT_EQ(warning.width, 430);
  EXPECT_EQ(warning.height, 204);
  // With a work area of 1920 by 1080 at the origin, x is 1920 - 430 - 16 = 1474 and y is 1080 -
  // 204 - 80 = 796.
  EXPECT_EQ(warning.x, area.x + area.width - warning.width - 16);
  EXPECT_EQ(warning.y, area.y + area.height - warning.height - 80);
  EXPECT_EQ(desktop.active_window(), other->window) << "the heads-up took the focus";
  screenshot("break-heads-up");

  // The break: the overlay covers the screen and has the focus.
  ASSERT_EQ(pass(10.0), PassOutcome::ran);
  std::optional<platform::WindowId> overlay;
  ASSERT_TRUE(pump_until([&] { return (overlay = desktop.window_titled("Zembo break")).has_value(); }));
  ASSERT_TRUE(pump_until([&] { return desktop.active_window() == *overlay; })) << "active: " << desktop.active_window();
  EXPECT_FALSE(desktop.window_titled("Zembo break heads-up"));
  const auto geometry = (*monitor)->geometry;
  // Compared with the whole monitor, not the work area, so panels must be covered too. It is
  // polled because the final size can come after the window is mapped and focused.
  ASSERT_TRUE(pump_until([&] {
    const Placement covered = desktop.placement(*overlay);
    return covered.x == geometry.x && covered.y == geometry.y && covered.width == geometry.width &&
           covered.height == geometry.height;
  })) << "the overlay does not cover the monitor";
  settle(1500ms);
  screenshot("break-overlay");

  // Its end: the overlay is gone and the program the user was in is active.
  ASSERT_EQ(pass(20.0), PassOutcome::ran);
  ASSERT_TRUE(pump_until([&] { return !desktop.window_titled("Zembo break").has_value(); }));
  // Closing the overlay and giving back the focus are separate steps, so the focus gets its own
  // wait.
  ASSERT_TRUE(pump_until([&] { return desktop.active_window() == other->window; }))
      << "active: " << desktop.active_window();
  settle(500ms);
  screenshot("break-over");
  // The whole list is compared, so an extra, missing or reordered entry fails as well.
  EXPECT_EQ(fixture.journal_kinds(),
            (std::vector<std::string>{"break_warning", "break_started", "breaks_covered", "break_completed"}));
}

}  // namespace
}  // namespace zembo::engine
