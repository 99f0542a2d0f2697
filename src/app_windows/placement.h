#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "src/shell/app_handle.h"
#include "src/shell/result.h"
#include "src/shell/window_host.h"

namespace zembo::app_windows {

// Pure placement rules, kept apart from the window calls so they are tested
// as tables.

// Where a window of `size` goes in `area`: 16 px from the right edge and
// 80 px above the bottom, never closer than 16 px to the left or top edge
// (signed arithmetic; negative origins allowed).
shell::PhysicalPosition bottom_right_position(const shell::PhysicalRect& area, shell::PhysicalSize size);

// The area a panel is placed in: the monitor's work area, or its geometry
// when the work area is empty.
shell::PhysicalRect placement_area(const shell::Monitor& monitor);

// The monitor whose rectangle holds `cursor` (left/top edges included,
// right/bottom excluded), else the first; none for an empty list.
std::optional<std::size_t> primary_monitor_index(const std::vector<shell::Monitor>& monitors,
                                                 std::optional<shell::PhysicalPosition> cursor);

// Moves the window bottom right of the primary monitor's work area (the
// first monitor when the host names no primary; unmoved, with success,
// when there is no monitor at all). Main thread.
shell::Result<void> place_bottom_right(shell::AppHandle& app, std::string_view label);

}  // namespace zembo::app_windows
