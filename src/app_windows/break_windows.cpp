/*
 * Puts the break heads-up and the full-screen overlays on screen through the app's window host.
 * Windows are found again by label alone, so the host's own list is the state here: a showing
 * reuses what exists and builds the rest. Overlays start from a plan of the monitors and the
 * primary index; surplus ones are destroyed first, then each is built or reused, moved to its
 * monitor and shown. Preparing does only the building, ahead of the showing. A failed build or
 * show ends the call with its error, while closing drops failures.
 */
#include "src/app_windows/break_windows.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "src/app_windows/desktop_probe_access.h"
#include "src/app_windows/placement.h"

namespace zembo::app_windows {
namespace {

// Does nothing before a probe is registered. Both show functions call it first, before they touch
// a window of their own.
void remember_external_foreground(shell::AppHandle& app) {
  if (auto probe = desktop_probe(app)) probe->remember_external_foreground();
}

shell::WindowOptions warning_options() {
  shell::WindowOptions options;
  options.label = std::string(warning_label);
  options.page_address = "index.html#/warning";
  options.title = "Zembo break heads-up";
  options.inner_size = {430, 204};
  options.resizable = false;
  options.visible = false;
  options.transparent = false;
  options.decorations = false;
  options.always_on_top = true;
  options.skip_taskbar = true;
  options.shadow = false;
  // Mapping a window takes the focus under openbox unless told otherwise;
  // the heads-up must never pull the user out of what they type.
  options.focused = false;
  return options;
}

// The inner size is divided by the scale while the position stays physical: a 3840 x 2160 monitor
// at scale 2 gives 1920 x 1080. A scale of zero or less counts as 1, which keeps the division
// defined.
shell::WindowOptions overlay_options(const std::string& label, const shell::Monitor& monitor, bool primary) {
  shell::WindowOptions options;
  options.label = label;
  options.page_address = std::string("index.html#/overlay?primary=") + (primary ? "1" : "0");
  options.title = "Zembo break";
  const double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
  options.inner_size = {monitor.geometry.width / scale, monitor.geometry.height / scale};
  options.position = shell::PhysicalPosition{monitor.geometry.x, monitor.geometry.y};
  options.resizable = false;
  options.visible = false;
  options.decorations = false;
  options.always_on_top = true;
  options.skip_taskbar = true;
  options.focusable = true;
  // Counts only for a window being built; a reused overlay gets the focus from the last step of
  // `show_overlay`.
  options.focused = primary;
  options.own_web_process = true;
  return options;
}

// The number is a position in the monitor list, not the identity of a monitor, so an overlay may
// serve another monitor once the list changes.
std::string overlay_label(std::size_t index) { return std::string(overlay_label_prefix) + std::to_string(index); }

shell::Result<void> show_overlay(shell::AppHandle& app, const shell::Monitor& monitor, std::size_t index,
                                 bool primary) {
  shell::WindowHost& windows = app.windows();
  const std::string label = overlay_label(index);
  if (!windows.has_window(label)) {
    if (auto built = windows.build_window(overlay_options(label, monitor, primary)); !built) return built;
  }
  // A reused overlay may still be full screen; leaving that state first lets the move and the
  // resize act on an ordinary window.
  if (auto done = windows.set_fullscreen(label, false); !done) return done;
  if (auto done = windows.set_position(label, {monitor.geometry.x, monitor.geometry.y}); !done) return done;
  if (auto done = windows.set_size(label, {monitor.geometry.width, monitor.geometry.height}); !done) return done;
  if (auto done = windows.set_focusable(label, true); !done) return done;
  // The route's primary value is fixed when the window is built and the cursor may have moved
  // since, so the current role is sent at each showing.
  if (auto sent = app.pages().emit("overlay_role_changed", primary ? "true" : "false"); !sent) return sent;
  if (auto done = windows.set_fullscreen(label, true); !done) return done;
  if (auto done = windows.show(label); !done) return done;
  if (primary) return windows.focus(label);
  return {};
}

bool is_overlay(std::string_view label) { return label.starts_with(overlay_label_prefix); }

// Overlays left from a time with more monitors are not needed for a showing
// on `count` monitors; with 0, none is.
void destroy_overlays_from(shell::WindowHost& windows, std::size_t count) {
  for (const std::string& label : windows.window_labels()) {
    if (!is_overlay(label)) continue;
    bool needed = false;
    // Labels are compared whole: with a count of 2, "overlay-0" and "overlay-1" stay while
    // "overlay-2" and "overlay-10" go. With 0 the loop never runs and nothing is needed.
    for (std::size_t index = 0; index < count && !needed; ++index) needed = label == overlay_label(index);
    if (!needed) (void)windows.destroy_window(label);
  }
}

// `primary` is an index into `monitors` and is empty only when that list is empty.
struct OverlayPlan {
  std::vector<shell::Monitor> monitors;
  std::optional<std::size_t> primary;
};

shell::Result<OverlayPlan> plan_overlays(shell::AppHandle& app) {
  shell::WindowHost& windows = app.windows();
  auto monitors = windows.monitors();
  if (!monitors) return std::unexpected(monitors.error());
  std::optional<shell::PhysicalPosition> cursor;
  // An unreadable cursor position is no error; the first monitor then becomes the primary one.
  if (auto position = windows.cursor_position()) cursor = *position;
  // Must be worked out before the list is moved into the plan.
  const std::optional<std::size_t> primary = primary_monitor_index(*monitors, cursor);
  return OverlayPlan{std::move(*monitors), primary};
}

}  // namespace

shell::Result<void> show_warning(shell::AppHandle& app) {
  remember_external_foreground(app);
  shell::WindowHost& windows = app.windows();
  const std::string label(warning_label);
  if (!windows.has_window(label)) {
    if (auto built = windows.build_window(warning_options()); !built) return built;
  }
  // A new or closed heads-up is still hidden at this point, so it first appears in its final
  // place.
  if (auto placed = place_bottom_right(app, label); !placed) return placed;
  return windows.show(label);
}

void close_warning(shell::AppHandle& app) {
  shell::WindowHost& windows = app.windows();
  if (windows.has_window(warning_label)) (void)windows.hide(warning_label);
}

shell::Result<void> prepare_overlays(shell::AppHandle& app) {
  shell::WindowHost& windows = app.windows();
  auto plan = plan_overlays(app);
  if (!plan) return std::unexpected(plan.error());
  destroy_overlays_from(windows, plan->monitors.size());
  for (std::size_t index = 0; index < plan->monitors.size(); ++index) {
    const std::string label = overlay_label(index);
    // An existing overlay is left as it is, even if its monitor or role has changed;
    // `show_overlay` sets position, size and role later.
    if (windows.has_window(label)) continue;
    if (auto built = windows.build_window(overlay_options(label, plan->monitors[index], plan->primary == index));
        !built) {
      return built;
    }
  }
  return {};
}

shell::Result<void> show_overlays(shell::AppHandle& app) {
  remember_external_foreground(app);
  auto plan = plan_overlays(app);
  if (!plan) return std::unexpected(plan.error());
  destroy_overlays_from(app.windows(), plan->monitors.size());
  for (std::size_t index = 0; index < plan->monitors.size(); ++index) {
    // The first failure stops here; overlays already shown stay until `close_overlays` or a later
    // showing deals with them.
    if (auto shown = show_overlay(app, plan->monitors[index], index, plan->primary == index); !shown) return shown;
  }
  return {};
}

void close_overlays(shell::AppHandle& app) { destroy_overlays_from(app.windows(), 0); }

bool warning_visible(shell::AppHandle& app) {
  shell::WindowHost& windows = app.windows();
  if (!windows.has_window(warning_label)) return false;
  // A failed query counts as not visible.
  auto visible = windows.is_visible(warning_label);
  return visible && *visible;
}

// Existence is enough: hidden overlays from `prepare_overlays` answer true here and false in
// `overlays_visible`.
bool overlays_built(shell::AppHandle& app) {
  return std::ranges::any_of(app.windows().window_labels(), [](const std::string& label) { return is_overlay(label); });
}

bool overlays_visible(shell::AppHandle& app) {
  shell::WindowHost& windows = app.windows();
  for (const std::string& label : windows.window_labels()) {
    if (!is_overlay(label)) continue;
    // An overlay whose query fails is passed over and the remaining ones are still asked.
    if (auto visible = windows.is_visible(label); visible && *visible) return true;
  }
  return false;
}

}  // namespace zembo::app_windows
