/*
 * Works out where windows go: which monitor counts as primary and which point puts a window in the
 * bottom right corner. The calculations take plain rectangles and ask the window host nothing;
 * only the last function queries the host, feeds them and moves the window.
 */
#include "src/app_windows/placement.h"

#include <algorithm>
#include <cstdint>

namespace zembo::app_windows {
namespace {

// Physical pixels, applied without regard to the monitor's scale.
constexpr std::int64_t edge_margin = 16;
constexpr std::int64_t bottom_margin = 80;

// Monitor rectangles are ints; the sums are made wide so a far-off origin
// cannot overflow, and the result is clamped back into range.
int to_int(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); }

// The right and bottom edges are exclusive, so a point on the border of two adjoining monitors
// belongs to just one.
bool holds(const shell::PhysicalRect& rect, shell::PhysicalPosition point) {
  const std::int64_t right = std::int64_t{rect.x} + rect.width;
  const std::int64_t bottom = std::int64_t{rect.y} + rect.height;
  return point.x >= rect.x && point.x < right && point.y >= rect.y && point.y < bottom;
}

}  // namespace

// A window larger than the area keeps its top left corner inside: for a width of 430 in an area
// 400 wide at 0, 400 - 430 - 16 = -46 loses to 16.
shell::PhysicalPosition bottom_right_position(const shell::PhysicalRect& area, shell::PhysicalSize size) {
  const std::int64_t left = area.x;
  const std::int64_t top = area.y;
  const std::int64_t right = left + area.width;
  const std::int64_t bottom = top + area.height;
  const std::int64_t x = std::max(right - size.width - edge_margin, left + edge_margin);
  const std::int64_t y = std::max(bottom - size.height - bottom_margin, top + edge_margin);
  return {to_int(x), to_int(y)};
}

shell::PhysicalRect placement_area(const shell::Monitor& monitor) {
  // An empty or negative work area is unusable, so the whole monitor is taken.
  if (monitor.work_area.width <= 0 || monitor.work_area.height <= 0) return monitor.geometry;
  return monitor.work_area;
}

std::optional<std::size_t> primary_monitor_index(const std::vector<shell::Monitor>& monitors,
                                                 std::optional<shell::PhysicalPosition> cursor) {
  if (monitors.empty()) return std::nullopt;
  if (cursor) {
    for (std::size_t index = 0; index < monitors.size(); ++index) {
      if (holds(monitors[index].geometry, *cursor)) return index;
    }
  }
  // Reached when the cursor is unknown or lies on none of the monitors.
  return 0;
}

shell::Result<void> place_bottom_right(shell::AppHandle& app, std::string_view label) {
  shell::WindowHost& windows = app.windows();
  auto primary = windows.primary_monitor();
  if (!primary) return std::unexpected(primary.error());
  // Two levels: the query itself may fail, or it may succeed and name no monitor.
  std::optional<shell::Monitor> monitor = *primary;
  if (!monitor) {
    // Some window managers name no primary monitor; the first one stands in.
    auto all = windows.monitors();
    if (!all) return std::unexpected(all.error());
    // Without a monitor there is nowhere to place the window; it stays where it is, and that is
    // success.
    if (all->empty()) return {};
    monitor = all->front();
  }
  auto size = windows.outer_size(label);
  if (!size) return std::unexpected(size.error());
  return windows.set_position(label, bottom_right_position(placement_area(*monitor), *size));
}

}  // namespace zembo::app_windows
