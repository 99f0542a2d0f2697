/*
 * Shows, hides and focuses panels that already exist, and passes folders on to the desktop. Each
 * show function notes the foreground program, checks that its window exists and then runs its
 * window steps in order, ending with the focus. The first failed step ends the call with its
 * error, and the steps before it are not undone.
 */
#include "src/app_windows/panels.h"

#include <string>

#include "src/app_windows/desktop_probe_access.h"
#include "src/app_windows/placement.h"

namespace zembo::app_windows {
namespace {

constexpr std::string_view settings_label = "settings";
constexpr std::string_view dashboard_label = "dashboard";
constexpr std::string_view quick_label = "quick";

// Skipped without an error while no probe is registered.
void remember_external_foreground(shell::AppHandle& app) {
  if (auto probe = desktop_probe(app)) probe->remember_external_foreground();
}

}  // namespace

shell::Result<void> show_settings(shell::AppHandle& app) {
  remember_external_foreground(app);
  shell::WindowHost& windows = app.windows();
  // A missing panel is reported, not built.
  if (!windows.has_window(settings_label)) return std::unexpected(std::string(settings_unavailable_text));
  if (auto done = windows.center(settings_label); !done) return done;
  if (auto done = windows.show(settings_label); !done) return done;
  if (auto done = windows.unminimize(settings_label); !done) return done;
  return windows.focus(settings_label);
}

shell::Result<void> show_dashboard(shell::AppHandle& app) {
  remember_external_foreground(app);
  shell::WindowHost& windows = app.windows();
  if (!windows.has_window(dashboard_label)) return std::unexpected(std::string(dashboard_unavailable_text));
  if (auto done = windows.show(dashboard_label); !done) return done;
  if (auto done = windows.unminimize(dashboard_label); !done) return done;
  return windows.focus(dashboard_label);
}

shell::Result<void> show_quick_panel(shell::AppHandle& app) {
  remember_external_foreground(app);
  shell::WindowHost& windows = app.windows();
  if (!windows.has_window(quick_label)) return std::unexpected(std::string(quick_panel_unavailable_text));
  if (auto done = windows.show(quick_label); !done) return done;
  // Placement reads the window's outer size, which is asked for here after the panel has been
  // shown.
  if (auto done = place_bottom_right(app, quick_label); !done) return done;
  return windows.focus(quick_label);
}

shell::Result<void> toggle_quick_panel(shell::AppHandle& app) {
  shell::WindowHost& windows = app.windows();
  if (!windows.has_window(quick_label)) return std::unexpected(std::string(quick_panel_unavailable_text));
  auto visible = windows.is_visible(quick_label);
  // Without a known state there is nothing to toggle, so the error is passed on and the panel
  // stays as it is.
  if (!visible) return std::unexpected(visible.error());
  // Hiding does not note the foreground program; only the path through `show_quick_panel` does.
  if (*visible) return windows.hide(quick_label);
  return show_quick_panel(app);
}

shell::Result<void> open_folder(shell::AppHandle& app, const std::filesystem::path& folder) {
  return app.desktop().open_folder(folder);
}

}  // namespace zembo::app_windows
