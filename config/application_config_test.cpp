/*
 * Pins the assembled configuration to literal values, so a change to an identity string, a window
 * or the policy has to be repeated here on purpose. Most tests pass empty page assets because they
 * look only at the fields around them. The last one loads the real embedded front end and checks
 * that the declared windows point at pages it holds.
 */
#include "config/application_config.h"

#include <gtest/gtest.h>

#include "config/content_security_policy.h"
#include "config/embedded_page_assets.h"

namespace zembo::config {
namespace {

TEST(ApplicationConfig, IdentityAndPolicy) {
  const ApplicationConfig config = application_config(PageAssets{});
  EXPECT_EQ(config.identifier, "com.dunmo.zembo");
  EXPECT_EQ(config.identifier.size(), 15u);
  EXPECT_EQ(config.product_name, "Zembo");
  EXPECT_EQ(config.version, "2.1.1");
  EXPECT_EQ(config.package.name, "Zembo");
  EXPECT_EQ(config.package.version, "2.1.1");
  EXPECT_EQ(config.package.executable_name, "zembo");
  EXPECT_EQ(config.security_policy,
            "default-src 'self'; img-src 'self' asset: data:; style-src 'self' 'unsafe-inline'; "
            "connect-src ipc: zembo://ipc");
}

// One row of the expected window table, holding the fields that are compared per window. What all
// windows share is asserted directly in the loop instead.
struct ExpectedWindow {
  std::string_view label, page_address, title;
  LogicalSize inner;
  LogicalSize min;
  std::optional<LogicalSize> max;
  bool resizable, centered, always_on_top, taskbar_button;
};

TEST(ApplicationConfig, DeclaredWindowsFollowTheirTable) {
  // Rows are matched to windows by index, so they must keep the order declared_windows returns:
  // quick, settings, dashboard.
  const ExpectedWindow expected[] = {
      {"quick", "index.html#/quick", "Zembo", {420, 660}, {420, 660}, LogicalSize{420, 660}, false, false, true, false},
      {"settings",
       "index.html#/settings",
       "Zembo Settings",
       {980, 720},
       {860, 640},
       std::nullopt,
       true,
       true,
       false,
       true},
      {"dashboard",
       "index.html#/dashboard",
       "Zembo Dashboard",
       {1180, 780},
       {920, 660},
       std::nullopt,
       true,
       true,
       false,
       true},
  };
  const std::vector<WindowDeclaration> windows = declared_windows();
  // Must stop the test on failure: the loop runs over windows.size() and would read past the end
  // of expected if a fourth window appeared.
  ASSERT_EQ(windows.size(), 3u);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const WindowDeclaration& window = windows[i];
    const ExpectedWindow& want = expected[i];
    SCOPED_TRACE(want.label);
    EXPECT_EQ(window.label, want.label);
    EXPECT_EQ(window.page_address, want.page_address);
    EXPECT_EQ(window.title, want.title);
    EXPECT_EQ(window.inner_size, want.inner);
    // min_size is an optional compared with a plain size, so a window without a minimum fails here
    // too.
    EXPECT_EQ(window.min_size, want.min);
    // Both sides are optional: std::nullopt equals only an unset maximum.
    EXPECT_EQ(window.max_size, want.max);
    EXPECT_EQ(window.resizable, want.resizable);
    EXPECT_EQ(window.centered, want.centered);
    EXPECT_EQ(window.always_on_top, want.always_on_top);
    EXPECT_EQ(window.taskbar_button, want.taskbar_button);
    // The same for all three: hidden, frameless, shadowless, the rest the shell's defaults.
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.decorations);
    EXPECT_FALSE(window.shadow);
    EXPECT_TRUE(window.created_at_start);
    EXPECT_TRUE(window.focusable);
    EXPECT_TRUE(window.maximizable && window.minimizable && window.closable);
    EXPECT_FALSE(window.fullscreen || window.maximized || window.transparent || window.always_on_bottom);
    EXPECT_FALSE(window.page_takes_dropped_files || window.private_browsing || window.zoom_hotkeys);
  }
}

// A release build names no development server; a development build embeds
// nothing and its policy admits its server and that server's websocket.
TEST(ApplicationConfig, ADevelopmentBuildLoadsFromItsServerAndAdmitsIt) {
  EXPECT_EQ(application_config(PageAssets{}).development_server, "");

  const ApplicationConfig config = development_application_config("http://127.0.0.1:5173");
  EXPECT_EQ(config.development_server, "http://127.0.0.1:5173");
  EXPECT_TRUE(config.page_assets.entries().empty());
  EXPECT_EQ(config.security_policy,
            "default-src 'self'; img-src 'self' asset: data:; style-src 'self' 'unsafe-inline'; "
            "connect-src ipc: zembo://ipc http://127.0.0.1:5173 ws://127.0.0.1:5173");
  EXPECT_EQ(development_application_config("http://[::1]:8080").security_policy,
            std::string(security_policy) + " http://[::1]:8080 ws://[::1]:8080");
  EXPECT_EQ(config.windows.size(), 3u);
  EXPECT_EQ(config.identifier, "com.dunmo.zembo");
}

TEST(ApplicationConfig, EveryDeclaredPageIsEmbedded) {
  const ApplicationConfig config = application_config(embedded_page_assets());
  for (const WindowDeclaration& window : config.windows) {
    // Cuts the route off the address: "index.html#/quick" has '#' at index 10, which leaves
    // "index.html". With no '#', find returns npos and substr keeps the whole address.
    const std::string_view page = window.page_address.substr(0, window.page_address.find('#'));
    EXPECT_TRUE(config.page_assets.contains(page)) << window.page_address;
  }
}

}  // namespace
}  // namespace zembo::config
