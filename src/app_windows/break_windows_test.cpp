/*
 * Checks the heads-up, the overlays and the panels against a fake app that records each window
 * call as a line of text. Comparing the whole log pins the order of the steps as well as their
 * effect, and tests clear it when only the later calls matter. The scripted monitors and cursor
 * decide which overlay is primary, and a scripted probe counts how often the foreground program
 * was noted. The panel fixture builds on the break-window one and adds the three panels that
 * start-up would have made.
 */
#include "src/app_windows/break_windows.h"

#include <gtest/gtest.h>

#include "src/app_windows/desktop_probe_access.h"
#include "src/app_windows/panels.h"
#include "src/probes/testing/scripted_desktop_probe.h"
#include "src/shell/testing/fake_app.h"

namespace zembo::app_windows {
namespace {

using Lines = std::vector<std::string>;

// Gives each test two monitors side by side and a probe that the test and the app's registry
// share, so its call count can be read afterwards.
class BreakWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each work area is 40 pixels shorter than its monitor, so a test can tell which of the two
    // rectangles was used: overlays take the full 1080, bottom-right placement the 1040.
    app.window_host.scripted_monitors = {{"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0},
                                         {"right", {1920, 0, 1920, 1080}, {1920, 0, 1920, 1040}, 1.0}};
    register_desktop_probe(app, probe);
  }

  // Drops the lines that start with the prefix and keeps the order of the rest.
  Lines log_without(const std::string& prefix) const {
    Lines out;
    for (const auto& line : app.log->entries()) {
      if (!line.starts_with(prefix)) out.push_back(line);
    }
    return out;
  }

  shell::testing::FakeApp app;
  std::shared_ptr<platform::testing::ScriptedDesktopProbe> probe =
      std::make_shared<platform::testing::ScriptedDesktopProbe>();
};

TEST_F(BreakWindows, TheHeadsUpIsBuiltOnceWithoutFocusAndPlacedBottomRight) {
  ASSERT_TRUE(show_warning(app));
  auto warning = app.window_host.window("warning");
  ASSERT_TRUE(warning);
  const shell::WindowOptions& options = warning->options;
  EXPECT_EQ(options.page_address, "index.html#/warning");
  EXPECT_EQ(options.title, "Zembo break heads-up");
  EXPECT_EQ(options.inner_size.width, 430);
  EXPECT_EQ(options.inner_size.height, 204);
  EXPECT_FALSE(options.decorations);
  EXPECT_TRUE(options.always_on_top);
  EXPECT_TRUE(options.skip_taskbar);
  EXPECT_FALSE(options.focused);
  EXPECT_FALSE(options.resizable);
  EXPECT_TRUE(warning->visible);
  // From the 1920 x 1040 work area: 1920 - 430 - 16 = 1474 and 1040 - 204 - 80 = 756.
  EXPECT_EQ(warning->position, (shell::PhysicalPosition{1474, 756}));
  EXPECT_EQ(probe->remember_external_foreground_calls(), 1);

  close_warning(app);
  // Cleared after the hide, so the lines below belong to the second showing alone; the absence of
  // "build_window" proves the reuse.
  app.log->clear();
  ASSERT_TRUE(show_warning(app));
  EXPECT_EQ(app.log->entries(),
            (Lines{"primary_monitor", "outer_size warning", "set_position warning 1474,756", "show warning"}));
}

TEST_F(BreakWindows, AClosedHeadsUpIsBuiltAgain) {
  ASSERT_TRUE(show_warning(app));
  // The window goes without `close_warning`, so the next showing must ask the host whether it
  // exists instead of remembering that it was built.
  app.window_host.remove_window("warning");
  ASSERT_TRUE(show_warning(app));
  EXPECT_TRUE(app.window_host.window("warning")->visible);
}

TEST_F(BreakWindows, OverlaysCoverEveryMonitorAndTheOneUnderTheCursorTakesTheFocus) {
  // The left monitor covers x from 0 to 1919, because its right edge is exclusive; 1920 is the
  // first column of the right one, which makes index 1 primary.
  app.window_host.scripted_cursor = shell::PhysicalPosition{1920, 500};  // on the edge: the second monitor
  ASSERT_TRUE(show_overlays(app));

  // Each overlay is finished before the next is begun. The role goes out before "show", and only
  // the primary one ends with "focus".
  EXPECT_EQ(log_without("emit state"),
            (Lines{"monitors", "cursor_position", "build_window overlay-0 index.html#/overlay?primary=0",
                   "set_fullscreen overlay-0 off", "set_position overlay-0 0,0", "set_size overlay-0 1920x1080",
                   "set_focusable overlay-0 on", "emit overlay_role_changed false", "set_fullscreen overlay-0 on",
                   "show overlay-0", "build_window overlay-1 index.html#/overlay?primary=1",
                   "set_fullscreen overlay-1 off", "set_position overlay-1 1920,0", "set_size overlay-1 1920x1080",
                   "set_focusable overlay-1 on", "emit overlay_role_changed true", "set_fullscreen overlay-1 on",
                   "show overlay-1", "focus overlay-1"}));
  EXPECT_FALSE(app.window_host.window("overlay-0")->options.focused);
  EXPECT_TRUE(app.window_host.window("overlay-1")->options.focused);
  // The overlays' pages run apart from the long-lived ones; the heads-up's does not.
  EXPECT_TRUE(app.window_host.window("overlay-0")->options.own_web_process);
  EXPECT_TRUE(app.window_host.window("overlay-1")->options.own_web_process);
  ASSERT_TRUE(show_warning(app));
  EXPECT_FALSE(app.window_host.window("warning")->options.own_web_process);
  // Showing the heads-up on top leaves the overlays visible, since their label prefix tells the
  // two apart.
  EXPECT_TRUE(overlays_visible(app));
}

TEST_F(BreakWindows, ClosingDestroysEveryOverlay) {
  ASSERT_TRUE(show_overlays(app));
  app.log->clear();
  close_overlays(app);
  // One destroy per overlay and no hide before it.
  EXPECT_EQ(app.log->entries(), (Lines{"destroy_window overlay-0", "destroy_window overlay-1"}));
  EXPECT_FALSE(overlays_built(app));
  EXPECT_FALSE(overlays_visible(app));
}

// Prepared while the heads-up shows, the overlays are shown by the break as
// they are; one prepared for a monitor that is gone by then goes.
TEST_F(BreakWindows, PreparedOverlaysAreShownByTheBreakAndThoseOfAGoneMonitorDestroyed) {
  // Inside the right monitor, so "overlay-1" is built as the primary one.
  app.window_host.scripted_cursor = shell::PhysicalPosition{2000, 10};
  ASSERT_TRUE(prepare_overlays(app));
  // The second call finds both labels and builds nothing; it adds only another look at the
  // monitors and the cursor to the log.
  ASSERT_TRUE(prepare_overlays(app));
  EXPECT_EQ(log_without("monitors"),
            (Lines{"cursor_position", "build_window overlay-0 index.html#/overlay?primary=0",
                   "build_window overlay-1 index.html#/overlay?primary=1", "cursor_position"}));
  EXPECT_TRUE(overlays_built(app));
  EXPECT_FALSE(overlays_visible(app));

  // The right monitor is now the only one and moves to index 0. So "overlay-0", built for the left
  // monitor, is moved to 1920,0 and becomes primary, while "overlay-1" is surplus and destroyed.
  app.window_host.scripted_monitors = {{"right", {1920, 0, 1920, 1080}, {1920, 0, 1920, 1040}, 1.0}};
  app.log->clear();
  ASSERT_TRUE(show_overlays(app));
  EXPECT_EQ(log_without("emit state"),
            (Lines{"monitors", "cursor_position", "destroy_window overlay-1", "set_fullscreen overlay-0 off",
                   "set_position overlay-0 1920,0", "set_size overlay-0 1920x1080", "set_focusable overlay-0 on",
                   "emit overlay_role_changed true", "set_fullscreen overlay-0 on", "show overlay-0",
                   "focus overlay-0"}));
  // Primary now, yet its route keeps what it was built with.
  EXPECT_EQ(app.window_host.window("overlay-0")->options.page_address, "index.html#/overlay?primary=0");
  EXPECT_FALSE(app.window_host.has_window("overlay-1"));
}

// With an empty list there is no primary index and the loop over monitors does not run, which
// counts as success.
TEST_F(BreakWindows, NoMonitorMeansNoOverlayAndSuccess) {
  app.window_host.scripted_monitors.clear();
  ASSERT_TRUE(show_overlays(app));
  EXPECT_FALSE(app.window_host.has_window("overlay-0"));
}

TEST_F(BreakWindows, AFailedRoleEventStopsTheOverlayStepWithItsText) {
  // The role event comes after the build and before the showing, so "overlay-0" is left built but
  // hidden, and the loop ends before it reaches "overlay-1".
  app.page_bus.fail_next("pages gone");
  auto shown = show_overlays(app);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "pages gone");
  EXPECT_FALSE(app.window_host.window("overlay-0")->visible);
  EXPECT_FALSE(app.window_host.has_window("overlay-1"));
}

// Adds the three panels, hidden, because the panel functions never build a missing window but
// answer with an error.
class Panels : public BreakWindows {
 protected:
  void SetUp() override {
    BreakWindows::SetUp();
    for (const char* label : {"quick", "settings", "dashboard"}) {
      shell::WindowOptions options;
      options.label = label;
      options.inner_size = {400, 600};
      options.visible = false;
      ASSERT_TRUE(app.window_host.build_window(options));
    }
    // Drops the lines of the builds above, so a test's log starts with its own calls.
    app.log->clear();
  }
};

TEST_F(Panels, EachPanelIsShownItsOwnWay) {
  ASSERT_TRUE(show_settings(app));
  ASSERT_TRUE(show_dashboard(app));
  ASSERT_TRUE(show_quick_panel(app));
  // The settings are centred before they are shown, the dashboard is not moved, and the quick
  // panel is placed after it is shown: 1920 - 400 - 16 = 1504 and 1040 - 600 - 80 = 360.
  EXPECT_EQ(app.log->entries(),
            (Lines{"center settings", "show settings", "unminimize settings", "focus settings", "show dashboard",
                   "unminimize dashboard", "focus dashboard", "show quick", "primary_monitor", "outer_size quick",
                   "set_position quick 1504,360", "focus quick"}));
  // One note of the foreground program for each panel shown.
  EXPECT_EQ(probe->remember_external_foreground_calls(), 3);
}

// The first call finds the panel hidden and shows it; the second finds it visible and hides it.
TEST_F(Panels, TogglingTheQuickPanelHidesOrShowsIt) {
  ASSERT_TRUE(toggle_quick_panel(app));
  EXPECT_TRUE(app.window_host.window("quick")->visible);
  ASSERT_TRUE(toggle_quick_panel(app));
  EXPECT_FALSE(app.window_host.window("quick")->visible);
}

TEST_F(Panels, AMissingPanelAnswersItsOwnText) {
  // Has neither panels nor a registered probe, so this also covers the skipped foreground step.
  shell::testing::FakeApp bare;
  EXPECT_EQ(show_settings(bare).error(), "Settings window is unavailable");
  EXPECT_EQ(show_dashboard(bare).error(), "Dashboard window is unavailable");
  EXPECT_EQ(show_quick_panel(bare).error(), "Quick panel window is unavailable");
  EXPECT_EQ(toggle_quick_panel(bare).error(), "Quick panel window is unavailable");
}

TEST_F(Panels, FoldersOpenThroughTheDesktop) {
  ASSERT_TRUE(open_folder(app, "/tmp/somewhere/logs"));
  // The path reaches the desktop unchanged.
  EXPECT_EQ(app.log->entries(), (Lines{"open_folder /tmp/somewhere/logs"}));
}

}  // namespace
}  // namespace zembo::app_windows
