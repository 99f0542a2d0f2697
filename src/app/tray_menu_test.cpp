/*
 * Checks the tray menu's contents and what build_tray passes to the shell, using a fake app
 * instead of a real tray. menu_lines flattens the entry tree into text, so one comparison covers
 * order, ids, texts and nesting. The same helper compares the menu the fake received with the one
 * tray_menu_entries returns.
 */
#include "src/app/tray_menu.h"

#include <gtest/gtest.h>

#include "src/shell/testing/fake_app.h"

namespace zembo::app {
namespace {

// The menu as lines: "id Text", "---" for a separator, "> " before the
// entries of a submenu.
std::vector<std::string> menu_lines(const std::vector<shell::TrayMenuEntry>& entries, const std::string& indent = "") {
  std::vector<std::string> lines;
  for (const shell::TrayMenuEntry& entry : entries) {
    if (entry.separator) {
      lines.push_back(indent + "---");
    } else if (!entry.submenu.empty()) {
      // A submenu's heading shows its text only, in brackets; its id is not compared.
      lines.push_back(indent + "[" + entry.text + "]");
      // Each level adds one "> " to the indent, so "pause-15" under "Pause Breaks" becomes ">
      // pause-15 15 minutes".
      for (const std::string& line : menu_lines(entry.submenu, indent + "> ")) lines.push_back(line);
    } else {
      lines.push_back(indent + entry.id + " " + entry.text);
    }
  }
  return lines;
}

// Written out in full instead of derived, so a moved, renamed or dropped item fails here; a
// changed id must also change in handle_tray_menu_event.
TEST(TrayMenu, EveryItemInItsPlace) {
  EXPECT_EQ(menu_lines(tray_menu_entries()), (std::vector<std::string>{
                                                 "open Open Zembo",
                                                 "dashboard Open Dashboard",
                                                 "settings Open Settings",
                                                 "---",
                                                 "take-break Take Break Now",
                                                 "[Pause Breaks]",
                                                 "> pause-15 15 minutes",
                                                 "> pause-60 1 hour",
                                                 "> pause-today Rest of day",
                                                 "> pause-until Until resumed",
                                                 "resume Resume Breaks",
                                                 "pause-tracking Pause Activity Tracking",
                                                 "resume-tracking Resume Activity Tracking",
                                                 "---",
                                                 "quit Exit",
                                             }));
}

TEST(TrayMenu, BuildsTheIconWithTheWindowIconAndBothHandlers) {
  shell::AppContext context;
  // build_tray reads the icon from the app's context and would fail with "app icon missing" if its
  // sides were not positive.
  context.config.default_window_icon = config::draw_window_icon();
  shell::testing::FakeApp app(context);
  std::vector<std::string> seen;
  ASSERT_TRUE(build_tray(
      app, [&](shell::AppHandle&, const shell::TrayIconEvent&) { seen.push_back("icon"); },
      [&](shell::AppHandle&, std::string_view id) { seen.push_back("menu " + std::string(id)); }));

  // Must stop the test on failure, because front() on an empty vector is undefined.
  ASSERT_EQ(app.trays.size(), 1u);
  const shell::TrayIconOptions& tray = app.trays.front();
  EXPECT_EQ(tray.id, "zembo-tray");
  EXPECT_EQ(tray.tooltip, "Zembo - Protecting your focus");
  EXPECT_FALSE(tray.menu_on_left_click);
  EXPECT_EQ(tray.icon.width, 32);
  EXPECT_EQ(tray.icon.rgba, std::vector<std::uint8_t>(context.config.default_window_icon.rgba.begin(),
                                                      context.config.default_window_icon.rgba.end()));
  EXPECT_EQ(menu_lines(tray.menu), menu_lines(tray_menu_entries()));
  // Calling the stored handlers shows that each landed in its own slot and that the item id
  // arrives unchanged.
  tray.on_icon_event(app, {});
  tray.on_menu_event(app, "quit");
  EXPECT_EQ(seen, (std::vector<std::string>{"icon", "menu quit"}));
}

TEST(TrayMenu, FailsWithTheShellsTextOrAMissingIcon) {
  shell::AppContext no_icon;
  // A zero width alone must be refused, whatever the height is.
  no_icon.config.default_window_icon.width = 0;
  shell::testing::FakeApp without_icon(no_icon);
  EXPECT_EQ(build_tray(without_icon, {}, {}).error(), "app icon missing");
  EXPECT_TRUE(without_icon.trays.empty());

  // This app's icon passes the size check, so the error can only come from the shell and must
  // reach the caller unaltered.
  shell::testing::FakeApp refusing;
  refusing.tray_failure = "the notification area is unavailable";
  EXPECT_EQ(build_tray(refusing, {}, {}).error(), "the notification area is unavailable");
}

}  // namespace
}  // namespace zembo::app
