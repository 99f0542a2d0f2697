// Full screen on two monitors, on a private X server of the test's own
// (Xvfb always shows one monitor).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "config/page_assets.h"
#include "fixture_pages/fixture_pages.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_window_host.h"
#include "src/platform/gtk/testing/gtk_x_window.h"
#include "src/platform/gtk/testing/main_loop_pump.h"
#include "src/platform/gtk/testing/two_monitor_display.h"
#include "src/platform/gtk/testing/x_test_client.h"

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;

class TwoMonitors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display = new testing::TwoMonitorDisplay();
    if (!display->start()) {
      setup_error = display->error();
      return;
    }
    setenv("DISPLAY", display->name().c_str(), 1);
    // Without a session bus GLib would start one bound to this display,
    // which would then outlive the test and keep the server up.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    std::string config = "/tmp/zembo-two-monitor-config-XXXXXX";
    setenv("XDG_CONFIG_HOME", mkdtemp(config.data()), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    shell::AppContext context{config::application_config(
                                  config::page_assets_from(zembo::fixture_pages::page_files(),
                                                           zembo::fixture_pages::page_script_sha256_base64())),
                              config::page_permissions()};
    auto built = GtkApp::build(shell::AppBuilder().take(), std::move(context));
    if (!built) {
      setup_error = built.error();
      return;
    }
    app = built->release();
    if (auto started = app->start(nullptr); !started) setup_error = started.error();
  }

  static void TearDownTestSuite() {
    // GTK stays connected to the server until the process ends; the server follows.
    if (display != nullptr) display->release();
  }

  void SetUp() override {
    if (!setup_error.empty()) GTEST_SKIP() << "no two-monitor display: " << setup_error;
  }

  template <class Done>
  static bool pump_until(Done done, std::chrono::milliseconds limit = 10s) {
    return testing::pump_main_loop_until(done, limit);
  }

  static xcb_window_t xid_of(const std::string& label) {
    PageWindow* window = app->window_host().find(label);
    return window == nullptr ? 0 : testing::x_window_of(window->window);
  }

  static inline testing::TwoMonitorDisplay* display = nullptr;
  static inline GtkApp* app = nullptr;
  static inline std::string setup_error;
};

TEST_F(TwoMonitors, FullScreenCoversTheMonitorUnderThePlacedCorner) {
  auto monitors = app->windows().monitors();
  ASSERT_TRUE(monitors);
  ASSERT_EQ(monitors->size(), 2u);
  const testing::XRect left{0, 0, 1920, 1080};
  const testing::XRect right{1920, 0, 1920, 1080};

  struct Case {
    std::string label;
    shell::PhysicalPosition position;
    bool at_build;  // full screen asked when the window is built, else before it is shown
    testing::XRect covers;
  };
  // Placed at x 1800 and 400 wide, most of the window would lie on the right
  // monitor, where the window manager would put it whole; its corner is on
  // the left one, which it must cover.
  const Case cases[] = {
      {"overlay-0", {1800, 200}, false, left},
      {"overlay-1", {2100, 200}, false, right},
      {"overlay-2", {1800, 500}, true, left},
      {"overlay-3", {2100, 500}, true, right},
  };
  testing::XTestClient x;
  ASSERT_TRUE(x.connected());
  for (const Case& c : cases) {
    shell::WindowOptions options;
    options.label = c.label;
    options.page_address = "index.html";
    options.inner_size = {400, 300};
    options.position = c.position;
    options.decorations = false;
    options.fullscreen = c.at_build;
    options.visible = c.at_build;
    ASSERT_TRUE(app->windows().build_window(options));
    if (!c.at_build) {
      // As the overlays are shown: placed, made full screen, then shown.
      ASSERT_TRUE(app->windows().set_fullscreen(c.label, true));
      ASSERT_TRUE(app->windows().show(c.label));
    }
    const xcb_window_t window = xid_of(c.label);
    ASSERT_TRUE(pump_until([&] { return x.is_viewable(window); })) << c.label;
    pump_until([&] { return x.geometry(window) == c.covers; }, 5s);
    EXPECT_EQ(x.geometry(window), c.covers) << c.label;
    const auto state = x.atom_list(window, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_FULLSCREEN"), state.end()) << c.label;
    ASSERT_TRUE(app->windows().hide(c.label));
  }
}

}  // namespace
}  // namespace zembo::platform
