#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/page_assets.h"
#include "config/window_icon.h"

namespace zembo::config {

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// One window the shell creates when its event loop is ready. The defaults are
// the shell's; the program's windows change only what their table says.
struct WindowDeclaration {
  std::string_view label = "main";
  std::string_view page_address = "index.html";
  std::string_view title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  bool created_at_start = true;
  bool resizable = true;
  bool centered = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool taskbar_button = true;
  bool shadow = true;
  bool focusable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool page_takes_dropped_files = false;
  bool private_browsing = false;
  bool zoom_hotkeys = false;
};

struct PackageInfo {
  std::string_view name;
  std::string_view version;
  std::string_view authors;
  std::string_view description;
  std::string_view executable_name;
};

struct ApplicationConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::vector<WindowDeclaration> windows;
  std::string security_policy;
  PageAssets page_assets;
  WindowIcon default_window_icon;
  PackageInfo package;
  // A development build's pages come from the page development server at
  // this loopback origin ("http://127.0.0.1:5173") in place of `page_assets`;
  // empty in a release build.
  std::string development_server;
};

inline constexpr std::string_view application_identifier = "com.dunmo.zembo";
inline constexpr std::string_view product_name = "Zembo";

// The three declared windows, in the order quick, settings, dashboard.
std::vector<WindowDeclaration> declared_windows();

// The whole configuration around the given front end.
ApplicationConfig application_config(PageAssets page_assets);

// The configuration of a development build: nothing embedded, every page
// from the page development server at `origin`, which the policy admits.
ApplicationConfig development_application_config(std::string_view origin);

}  // namespace zembo::config
