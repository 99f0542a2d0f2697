/*
 * Checks the wildcard matcher by itself, then the permission table's contents, and then the
 * decisions that follow from the two together. The decision tests cross window labels with
 * operation names, so widening a pattern or granting another operation shows up as a failure here.
 * Callers are written as braces in PageCaller's field order: local, page URL, window label,
 * webview label.
 */
#include "config/page_permissions.h"

#include <gtest/gtest.h>

namespace zembo::config {
namespace {

TEST(LabelPattern, StarMatchesAnyRun) {
  struct Case {
    std::string_view pattern, label;
    bool matches;
  };
  // "overlay-" matches because the star may stand for nothing, while "overlay" lacks the hyphen
  // the pattern spells out. "a*b*c" needs both stars to stretch over "aXXbYYc" and fails on
  // "aXXbYY", where no 'c' is left.
  const Case cases[] = {
      {"overlay-*", "overlay-0", true}, {"overlay-*", "overlay-12", true},  {"overlay-*", "overlay-", true},
      {"overlay-*", "overlay", false},  {"overlay-*", "xoverlay-1", false}, {"quick", "quick", true},
      {"quick", "Quick", false},        {"quick", "quick2", false},         {"*", "", true},
      {"a*b*c", "aXXbYYc", true},       {"a*b*c", "aXXbYY", false},         {"**", "anything", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(label_matches(c.pattern, c.label), c.matches) << c.pattern << " ~ " << c.label;
  }
}

TEST(PagePermissions, TableGrantsSixOperationsToFivePatterns) {
  const PagePermissions& table = page_permissions();
  // Together with the size check in the loop, this makes an extra operation or an extra grant
  // fail, not only a missing one.
  EXPECT_EQ(table.granted.size(), 6u);
  EXPECT_TRUE(table.refused.empty());
  EXPECT_FALSE(table.check_own_commands);
  for (const auto& [operation, grants] : table.granted) {
    ASSERT_EQ(grants.size(), 1u) << operation;
    EXPECT_EQ(grants[0].context, ExecutionContext::local);
    EXPECT_EQ(grants[0].window_patterns,
              (std::vector<std::string>{"dashboard", "overlay-*", "quick", "settings", "warning"}));
    EXPECT_TRUE(grants[0].webview_patterns.empty());
    EXPECT_FALSE(grants[0].scope.has_value());
  }
}

TEST(PagePermissions, WindowTimesOperation) {
  // Spelled out rather than read from the table, so that the test does not merely compare the
  // table with itself.
  const std::string_view granted[] = {page_operations::listen,         page_operations::unlisten,
                                      page_operations::hide_window,    page_operations::minimize_window,
                                      page_operations::start_dragging, page_operations::toggle_maximize};
  // Window actions beyond the title bar's, the clipboard, notifications and
  // start at sign-in are the program's own, never a page's; then names our
  // shell does not offer and near misses of the granted ones.
  const std::string_view refused[] = {"window.show",         "window.close",
                                      "window.set_focus",    "window.maximize",
                                      "window.center",       "clipboard.write_text",
                                      "notification.notify", "autostart.enable",
                                      "event.emit",          "",
                                      "event.listen "};
  // Three overlay labels show that the pattern takes numbers of any length.
  const std::string_view covered[] = {"quick",     "settings",  "dashboard",  "warning",
                                      "overlay-0", "overlay-7", "overlay-123"};
  // Near misses of the patterns: a missing hyphen, a different case, a suffix and a prefix. "main"
  // is the default label of a WindowDeclaration, and the empty label is refused before any pattern
  // is tried.
  const std::string_view uncovered[] = {"main", "overlay", "Quick", "warning-2", "xoverlay-1", ""};

  for (std::string_view label : covered) {
    for (std::string_view operation : granted) {
      EXPECT_TRUE(check_page_operation(page_permissions(), operation, {true, "", label, ""}))
          << label << " " << operation;
      // The same call from a page that is not ours is refused.
      EXPECT_FALSE(check_page_operation(page_permissions(), operation, {false, "http://x", label, ""}))
          << label << " " << operation;
    }
    // Operation names are matched as exact map keys, so the empty name and "event.listen " with
    // its trailing space find no grants.
    for (std::string_view operation : refused) {
      EXPECT_FALSE(check_page_operation(page_permissions(), operation, {true, "", label, ""}))
          << label << " " << operation;
    }
  }
  // Uses only operations that a covered window may call, so the label alone is the reason for each
  // refusal.
  for (std::string_view label : uncovered) {
    for (std::string_view operation : granted) {
      EXPECT_FALSE(check_page_operation(page_permissions(), operation, {true, "", label, ""}))
          << label << " " << operation;
    }
  }
}

TEST(PagePermissions, RefusalNamesTheOperation) {
  auto refused = check_page_operation(page_permissions(), "window.close", {true, "", "quick", ""});
  ASSERT_FALSE(refused);
  // The message carries the window label as well, so a refusal can be traced to its caller.
  EXPECT_EQ(refused.error(), "window.close not allowed on window \"quick\"");
}

TEST(PagePermissions, OwnCommandsAreOpenToLocalPagesOnly) {
  // Any window of ours, covered by a pattern or not, may call the program's commands.
  EXPECT_TRUE(check_own_command(page_permissions(), "get_state", {true, "", "quick", ""}));
  // "main" fits no window pattern, yet the call passes because local callers skip the table while
  // check_own_commands is false.
  EXPECT_TRUE(check_own_command(page_permissions(), "get_state", {true, "", "main", ""}));
  // The label is one the table covers, so it is the remote origin that sends this call to the
  // table, where no entry for "command get_state" exists.
  auto remote = check_own_command(page_permissions(), "get_state", {false, "http://evil", "quick", ""});
  ASSERT_FALSE(remote);
  // Looks only for the command's name, leaving the rest of the wording free to change.
  EXPECT_NE(remote.error().find("get_state"), std::string::npos);
}

}  // namespace
}  // namespace zembo::config
