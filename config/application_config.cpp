/*
 * Assembles the start-up configuration from the window declarations, the program's identity, the
 * content security policy and whatever front end the caller hands in. The development variant
 * starts from the release one with empty assets and then overwrites the policy and the server
 * origin, so a field added to application_config reaches both kinds of build.
 */
#include "config/application_config.h"

#include "config/content_security_policy.h"
#include "core/version/app_version.h"

namespace zembo::config {

std::vector<WindowDeclaration> declared_windows() {
  // Only departures from the defaults in WindowDeclaration are set here, so changing a default
  // there also changes these windows. The string fields are views, which stay valid because they
  // point at literals.
  WindowDeclaration quick;
  quick.label = "quick";
  quick.page_address = "index.html#/quick";
  quick.title = "Zembo";
  quick.inner_size = {420, 660};
  // Minimum and maximum both equal the inner size, pinning the window at 420 by 660.
  quick.min_size = LogicalSize{420, 660};
  quick.max_size = LogicalSize{420, 660};
  quick.resizable = false;
  // created_at_start stays true, so the window exists from the start but is not shown.
  quick.visible = false;
  quick.decorations = false;
  quick.always_on_top = true;
  quick.taskbar_button = false;
  quick.shadow = false;

  WindowDeclaration settings;
  settings.label = "settings";
  settings.page_address = "index.html#/settings";
  settings.title = "Zembo Settings";
  settings.inner_size = {980, 720};
  settings.min_size = LogicalSize{860, 640};
  settings.centered = true;
  settings.visible = false;
  settings.decorations = false;
  settings.shadow = false;

  WindowDeclaration dashboard;
  dashboard.label = "dashboard";
  dashboard.page_address = "index.html#/dashboard";
  dashboard.title = "Zembo Dashboard";
  dashboard.inner_size = {1180, 780};
  dashboard.min_size = LogicalSize{920, 660};
  dashboard.centered = true;
  dashboard.visible = false;
  dashboard.decorations = false;
  dashboard.shadow = false;

  return {quick, settings, dashboard};
}

ApplicationConfig application_config(PageAssets page_assets) {
  return ApplicationConfig{
      .product_name = product_name,
      .version = app_version(),
      .identifier = application_identifier,
      .windows = declared_windows(),
      .security_policy = std::string(security_policy),
      .page_assets = std::move(page_assets),
      .default_window_icon = draw_window_icon(),
      .package =
          PackageInfo{
              .name = product_name,
              .version = app_version(),
              .authors = "The Zembo developers",
              .description = "A break companion and local activity journal that lives in the tray",
              .executable_name = "zembo",
          },
      .development_server = {},
  };
}

ApplicationConfig development_application_config(std::string_view origin) {
  ApplicationConfig config = application_config(PageAssets{});
  config.security_policy = development_security_policy(origin);
  // Copied into an owned string, so the configuration does not depend on the caller's origin
  // buffer.
  config.development_server = std::string(origin);
  return config;
}

}  // namespace zembo::config
