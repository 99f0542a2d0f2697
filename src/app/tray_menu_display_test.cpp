// The tray menu as GTK builds it for the program: what it offers is read
// from the menu itself, and each item, found by its text, reaches the menu
// handler with its id.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "src/app/app_context_thread.h"
#include "src/app/tray_menu.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/tray_icon.h"

namespace zembo::app {
namespace {

// The menu as lines: the item's text, "---" for a separator, "[text]" for a
// submenu followed by its items after "> ". Items that are disabled or can
// carry a check mark say so. `items` gets each item by its text.
void read_menu(GtkMenu* menu, const std::string& indent, std::vector<std::string>& lines,
               std::map<std::string, GtkMenuItem*>& items) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* child = children; child != nullptr; child = child->next) {
    GtkWidget* widget = GTK_WIDGET(child->data);
    if (GTK_IS_SEPARATOR_MENU_ITEM(widget)) {
      lines.push_back(indent + "---");
      continue;
    }
    GtkMenuItem* item = GTK_MENU_ITEM(widget);
    std::string line = gtk_menu_item_get_label(item);
    if (!gtk_widget_get_sensitive(widget)) line += " (disabled)";
    if (GTK_IS_CHECK_MENU_ITEM(widget)) line += " (check)";
    if (GtkWidget* submenu = gtk_menu_item_get_submenu(item)) {
      lines.push_back(indent + "[" + line + "]");
      read_menu(GTK_MENU(submenu), indent + "> ", lines, items);
      continue;
    }
    lines.push_back(indent + line);
    items[gtk_menu_item_get_label(item)] = item;
  }
  g_list_free(children);
}

TEST(TrayMenuOnTheDisplay, OffersEveryItemByItsTextAndEachChoiceReachesTheHandlerWithItsId) {
  auto context = build_app_context();
  ASSERT_TRUE(context) << context.error();
  auto built = platform::GtkApp::build({}, std::move(*context));
  ASSERT_TRUE(built) << built.error();
  platform::GtkApp& app = **built;
  std::vector<std::string> chosen;
  ASSERT_TRUE(build_tray(
      app, [](shell::AppHandle&, const shell::TrayIconEvent&) {},
      [&](shell::AppHandle&, std::string_view id) { chosen.emplace_back(id); }));
  platform::TrayIcon* tray = app.find_tray("zembo-tray");
  ASSERT_NE(tray, nullptr);

  std::vector<std::string> lines;
  std::map<std::string, GtkMenuItem*> items;
  read_menu(tray->menu(), "", lines, items);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Open Zembo",
                       "Open Dashboard",
                       "Open Settings",
                       "---",
                       "Take Break Now",
                       "[Pause Breaks]",
                       "> 15 minutes",
                       "> 1 hour",
                       "> Rest of day",
                       "> Until resumed",
                       "Resume Breaks",
                       "Pause Activity Tracking",
                       "Resume Activity Tracking",
                       "---",
                       "Exit",
                   }));

  const std::pair<std::string, std::string> choices[] = {
      {"Open Zembo", "open"},
      {"Open Dashboard", "dashboard"},
      {"Open Settings", "settings"},
      {"Take Break Now", "take-break"},
      {"15 minutes", "pause-15"},
      {"1 hour", "pause-60"},
      {"Rest of day", "pause-today"},
      {"Until resumed", "pause-until"},
      {"Resume Breaks", "resume"},
      {"Pause Activity Tracking", "pause-tracking"},
      {"Resume Activity Tracking", "resume-tracking"},
      {"Exit", "quit"},
  };
  std::vector<std::string> expected;
  for (const auto& [text, id] : choices) {
    ASSERT_TRUE(items.contains(text)) << text;
    gtk_menu_item_activate(items.at(text));
    expected.push_back(id);
  }
  EXPECT_EQ(chosen, expected);
  (void)built->release();  // the toolkit outlives the test; its windows go with the process
}

}  // namespace
}  // namespace zembo::app
