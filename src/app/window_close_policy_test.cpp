/*
 * Checks the label table by itself, then the handler's effect on events and windows through a fake
 * app whose log records what was done to them.
 */
#include "src/app/window_close_policy.h"

#include <gtest/gtest.h>

#include "src/shell/testing/fake_app.h"

namespace zembo::app {
namespace {

TEST(WindowClosePolicy, LabelToAction) {
  struct Case {
    std::string_view label;
    CloseAction action;
  };
  // Near misses mark the edges: "Quick" and "quick-2" fail the exact match, and "overlay" lacks
  // the hyphen, so all three close.
  const Case cases[] = {
      {"quick", CloseAction::hide},           {"settings", CloseAction::hide},
      {"dashboard", CloseAction::hide},       {"overlay-0", CloseAction::keep_open},
      {"overlay-12", CloseAction::keep_open}, {"overlay-", CloseAction::keep_open},
      {"warning", CloseAction::close},        {"Quick", CloseAction::close},
      {"overlay", CloseAction::close},        {"quick-2", CloseAction::close},
  };
  for (const Case& c : cases) EXPECT_EQ(window_close_policy(c.label), c.action) << c.label;
}

TEST(WindowClosePolicy, HandlerRefusesAndHidesPanelsOnly) {
  shell::testing::FakeApp app;
  for (std::string label : {"quick", "overlay-1", "warning"}) {
    shell::WindowOptions options;
    options.label = label;
    options.visible = true;
    ASSERT_TRUE(app.windows().build_window(options));
  }
  // Drops whatever building the windows logged, so the last check sees the handler's calls only.
  app.log->clear();

  shell::WindowEvent quick{shell::WindowEvent::Kind::close_requested};
  zembo_lib::handle_window_close(app, "quick", quick);
  EXPECT_TRUE(quick.close_prevented);
  shell::WindowEvent overlay{shell::WindowEvent::Kind::close_requested};
  zembo_lib::handle_window_close(app, "overlay-1", overlay);
  EXPECT_TRUE(overlay.close_prevented);
  shell::WindowEvent warning{shell::WindowEvent::Kind::close_requested};
  zembo_lib::handle_window_close(app, "warning", warning);
  EXPECT_FALSE(warning.close_prevented);
  // A panel's label with another kind of event: without the kind check, "hide quick" would be
  // logged twice.
  shell::WindowEvent focus{shell::WindowEvent::Kind::focused};
  zembo_lib::handle_window_close(app, "quick", focus);

  // One entry for four calls: the overlay was refused without being hidden.
  EXPECT_EQ(app.log->entries(), std::vector<std::string>{"hide quick"});
}

}  // namespace
}  // namespace zembo::app
