/*
 * Checks the recording fakes themselves through the application handle, so that tests built on
 * them can rely on the log order and the scripted answers. Calls go through the interfaces, while
 * scripting and inspection use the concrete fakes behind them.
 */
#include <gtest/gtest.h>

#include "src/shell/testing/fake_app.h"

namespace zembo::shell::testing {
namespace {

TEST(RecordingFakes, OneLogInCallOrderAcrossInterfaces) {
  FakeApp app;
  WindowOptions overlay;
  overlay.label = "overlay-0";
  overlay.page_address = "index.html#/overlay?primary=1";
  // Starts hidden, so the visible window at the end can only come from `show`.
  overlay.visible = false;
  ASSERT_TRUE(app.windows().build_window(overlay));
  ASSERT_TRUE(app.windows().set_focusable("overlay-0", true));
  ASSERT_TRUE(app.pages().emit("overlay_role_changed", "true"));
  ASSERT_TRUE(app.windows().set_fullscreen("overlay-0", true));
  ASSERT_TRUE(app.windows().show("overlay-0"));
  app.desktop().exit(0);
  // The whole list is compared, so an extra, missing or reordered call fails the test too.
  EXPECT_EQ(app.log->entries(), (std::vector<std::string>{
                                    "build_window overlay-0 index.html#/overlay?primary=1",
                                    "set_focusable overlay-0 on",
                                    "emit overlay_role_changed true",
                                    "set_fullscreen overlay-0 on",
                                    "show overlay-0",
                                    "exit 0",
                                }));
  EXPECT_TRUE(app.window_host.window("overlay-0")->visible);
}

TEST(RecordingFakes, ScriptedMonitorsCursorAndFailures) {
  FakeApp app;
  app.window_host.scripted_monitors = {{"A", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0},
                                       {"B", {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, 1.0}};
  // Index 1 picks B; the default index 0 would answer A.
  app.window_host.scripted_primary_index = 1;
  // This error is the scripted answer itself and stays until replaced, unlike one set with
  // `fail_next`.
  app.window_host.scripted_cursor = std::unexpected(std::string("no pointer"));
  EXPECT_EQ(app.windows().monitors()->size(), 2u);
  EXPECT_EQ((*app.windows().primary_monitor())->name, "B");
  EXPECT_EQ(app.windows().cursor_position().error(), "no pointer");

  // No window was built in this test, so the lookup by label fails without any scripting.
  EXPECT_EQ(app.windows().show("missing").error(), "window not found: missing");
  app.window_host.fail_next("monitors", "display gone");
  EXPECT_EQ(app.windows().monitors().error(), "display gone");
  EXPECT_TRUE(app.windows().monitors());  // one failure only

  app.desktop_services.fail_next("write_clipboard_text", "clipboard busy");
  EXPECT_EQ(app.desktop().write_clipboard_text("x").error(), "clipboard busy");
  // Takes no operation name, since `emit` is the only call the page bus can fail.
  app.page_bus.fail_next("no pages");
  EXPECT_EQ(app.pages().emit("state_changed", "{}").error(), "no pages");
}

}  // namespace
}  // namespace zembo::shell::testing
