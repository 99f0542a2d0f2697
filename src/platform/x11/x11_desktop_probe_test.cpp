/*
 * Exercises the assembled probe service against a real X server. A separate connection plays the
 * pager and the user: it activates, minimizes and creates windows and moves the pointer, and the
 * tests then compare what the probes report with what that connection reads back. Window managers
 * act on requests in their own time, so most steps wait for the resulting state before the next
 * one starts. The fixture needs a window manager on the default display; the last test starts a
 * server of its own without one.
 */
#include "src/platform/x11/x11_desktop_probe.h"

#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "src/platform/x11/spawned_test_window.h"
#include "src/platform/x11/x11_connection.h"

namespace zembo::platform::x11 {
namespace {

using namespace std::chrono_literals;

// Polls until the condition holds or the limit has passed. The condition is tested before the
// clock, so it runs at least once and once more after the last sleep; with a quick condition and
// 300ms that makes about 15 tests. The limit does not interrupt a slow condition, so nested waits
// can overrun it.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// What the test itself does on the display, on its own connection and apart
// from the code under test: it acts like a pager and like the user.
class TestDesktop {
 public:
  explicit TestDesktop(const char* display = nullptr) {
    auto opened = X11Connection::open(display);
    if (opened) connection_ = std::move(*opened);
  }

  // Check this before using the other methods: a failed open leaves the connection null, and they
  // dereference it untested.
  bool connected() const { return connection_ != nullptr; }
  X11Connection& connection() { return *connection_; }

  WindowId active_window() {
    return connection_
        ->read_first_property32(connection_->root(), connection_->ewmh()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW)
        .value_or(0);
  }

  // The window manager has taken the window in when it has set its WM_STATE.
  std::optional<std::uint32_t> wm_state(WindowId window) {
    // The WM_STATE property has its own atom as its type, hence the same atom twice; its first
    // value is the state.
    return connection_->read_first_property32(window, connection_->wm_state_atom(), connection_->wm_state_atom());
  }

  void ask_to_activate(WindowId window) {
    xcb_ewmh_request_change_active_window(&connection_->ewmh(), connection_->screen_number(), window,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME, XCB_WINDOW_NONE);
    xcb_flush(connection_->raw());
  }

  // Asks only once the window is managed, because a window manager may ignore a request for a
  // window it does not know yet. Both waits have the default limit, so a failure can take about 20
  // seconds.
  bool make_active(WindowId window) {
    if (!wait_until([&] { return wm_state(window).has_value(); })) return false;
    ask_to_activate(window);
    return wait_until([&] { return active_window() == window; });
  }

  void ask_to_minimize(WindowId window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = connection_->wm_change_state_atom();
    message.data.data32[0] = 3;  // IconicState
    // ICCCM has a client ask for iconification with a message to the root window under these two
    // masks, which is where the window manager listens.
    xcb_send_event(connection_->raw(), 0, connection_->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_->raw());
  }

  // A shown window of the test's own process, which is the probes' process.
  WindowId create_own_window() {
    xcb_connection_t* raw = connection_->raw();
    const WindowId window = xcb_generate_id(raw);
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, window, connection_->root(), 10, 10, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(raw, window);
    xcb_flush(raw);
    return window;
  }

  void move_pointer(std::int16_t x, std::int16_t y) {
    xcb_test_fake_input(connection_->raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection_->root(), x, y, 0);
    // A round trip, so the server has taken the input before the test goes on.
    std::free(xcb_get_input_focus_reply(connection_->raw(), xcb_get_input_focus(connection_->raw()), nullptr));
  }

  // Asks the server directly, so it works without a window manager, unlike active_window, which
  // depends on the property one sets.
  WindowId input_focus() {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection_->raw(), xcb_get_input_focus(connection_->raw()), nullptr);
    const WindowId focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
  }

 private:
  std::unique_ptr<X11Connection> connection_;
};

class X11DesktopProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests can use both members
    // unchecked.
    ASSERT_TRUE(desktop_.connected()) << "these tests need an X display with a window manager (DISPLAY)";
    auto made = make_x11_desktop_probe();
    ASSERT_TRUE(made) << made.error();
    probe_ = std::move(*made);
  }

  SpawnedTestWindow spawn(bool shown = true) {
    auto spawned = spawn_test_window(shown);
    // Records the reason first; value() then throws on the missing window and so ends the test.
    if (!spawned) ADD_FAILURE() << spawned.error();
    return std::move(spawned.value());
  }

  TestDesktop desktop_;
  std::unique_ptr<DesktopProbeService> probe_;
};

TEST_F(X11DesktopProbeTest, TheActiveWindowOfAnotherProgramNamesThatProgram) {
  const SpawnedTestWindow other = spawn();
  ASSERT_TRUE(desktop_.make_active(other.window));

  // The test program sets no _NET_WM_PID: X-Resource finds its process.
  const std::optional<ForegroundApplication> application = probe_->foreground_application();
  ASSERT_TRUE(application);
  EXPECT_EQ(*application,
            (ForegroundApplication{.executable = "zembo_probe_test_window", .name = "Zembo Probe Test Window"}));
  // This test starts no monitor, so both answers must come from the service's own calls.
  EXPECT_EQ(probe_->window_cells().foreground_window(), other.window);
  EXPECT_EQ(probe_->last_external_foreground_window(), FocusRestoreTarget{other.window});
}

TEST_F(X11DesktopProbeTest, TheMonitorKeepsTheLastExternalWindowAndFocusReturnsToIt) {
  const SpawnedTestWindow other = spawn();
  const WindowId own = desktop_.create_own_window();
  ASSERT_TRUE(probe_->start_foreground_monitor());

  // The monitor connects on its own thread: switch until it has seen the
  // other program in front. Nothing but the monitor writes the cell here.
  const bool seen = wait_until([&] {
    // Each round brings our own window forward and then the other one, so a monitor that connects
    // late still gets a fresh change to see.
    if (!desktop_.make_active(own) || !desktop_.make_active(other.window)) return false;
    // The short limit ends a round the monitor missed and lets the outer wait, with its 10
    // seconds, switch again.
    return wait_until([&] { return probe_->window_cells().last_external_window() == other.window; }, 300ms);
  });
  ASSERT_TRUE(seen);

  // Our own window in front is passed over, so the other program stays remembered.
  ASSERT_TRUE(desktop_.make_active(own));
  const std::optional<FocusRestoreTarget> target = probe_->last_external_foreground_window();
  ASSERT_EQ(target, FocusRestoreTarget{other.window});

  EXPECT_TRUE(probe_->restore_focus(*target));
  EXPECT_TRUE(wait_until([&] { return desktop_.active_window() == other.window; }));
}

TEST_F(X11DesktopProbeTest, FocusRestoreBringsBackAMinimizedWindow) {
  const SpawnedTestWindow other = spawn();
  ASSERT_TRUE(desktop_.make_active(other.window));
  desktop_.ask_to_minimize(other.window);
  // Minimizing happens after the request returns. Without this wait for state 3, the iconic one,
  // the restore could meet a window that is still in its normal state.
  ASSERT_TRUE(wait_until([&] { return desktop_.wm_state(other.window) == 3u; }));

  EXPECT_TRUE(probe_->restore_focus(FocusRestoreTarget{other.window}));
  EXPECT_TRUE(wait_until([&] { return desktop_.active_window() == other.window; }));
  EXPECT_EQ(desktop_.wm_state(other.window), 1u) << "back in the normal state";
}

TEST_F(X11DesktopProbeTest, FocusRestoreLeavesHiddenAndOwnWindowsAlone) {
  const SpawnedTestWindow hidden = spawn(false);
  const WindowId own = desktop_.create_own_window();
  ASSERT_TRUE(desktop_.make_active(own));

  // Three refusals: a window that was never shown, one of the probes' own process, and an id that
  // none of the windows made here has.
  EXPECT_FALSE(probe_->restore_focus(FocusRestoreTarget{hidden.window}));
  EXPECT_FALSE(probe_->restore_focus(FocusRestoreTarget{own}));
  EXPECT_FALSE(probe_->restore_focus(FocusRestoreTarget{0x7ffffff}));
  // An activation sent by mistake would take effect only after the calls return, so the window
  // manager gets time to act before the check.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(desktop_.active_window(), own);
}

TEST_F(X11DesktopProbeTest, IdleSecondsGrowAndResetAfterInput) {
  desktop_.move_pointer(50, 60);
  EXPECT_EQ(probe_->system_idle_seconds(), 0u);
  // Polling goes on while the idle time grows, which also shows that the probe's own requests do
  // not count as input.
  EXPECT_TRUE(wait_until([&] { return probe_->system_idle_seconds() >= 2; }));
  // The position differs from the first one, so the pointer really moves.
  desktop_.move_pointer(70, 80);
  EXPECT_EQ(probe_->system_idle_seconds(), 0u);
}

TEST(X11DesktopProbeWithoutWindowManagerTest, FocusRestoreRaisesAndFocusesTheWindowItself) {
  // With -displayfd 1 the server picks a free display number itself and writes it to its standard
  // output once it is ready; a first line of "7" gives the display ":7".
  auto server = SpawnedProgram::start("Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
  ASSERT_TRUE(server) << server.error();
  const std::string display = ":" + server->first_line();
  TestDesktop desktop(display.c_str());
  ASSERT_TRUE(desktop.connected());
  auto probe = make_x11_desktop_probe(display.c_str());
  ASSERT_TRUE(probe) << probe.error();

  const auto other = spawn_test_window(true, display.c_str());
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ((*probe)->foreground_application(), std::nullopt) << "no window manager names an active window";

  EXPECT_TRUE((*probe)->restore_focus(FocusRestoreTarget{other->window}));
  // No wait is needed: without a window manager the window is raised and focused by checked
  // requests, which the server has handled before restore_focus returns.
  EXPECT_EQ(desktop.input_focus(), other->window);
}

}  // namespace
}  // namespace zembo::platform::x11
