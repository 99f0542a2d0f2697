#pragma once

#include <string_view>

#include "src/shell/app_handle.h"
#include "src/shell/result.h"

namespace zembo::app_windows {

// The heads-up and the break overlays: built on first use, then hidden and
// shown again for every later warning and break. Call them on the main
// thread (the batch application does); they take no lock of the shared
// state and must not be called while one is held.

inline constexpr std::string_view warning_label = "warning";
inline constexpr std::string_view overlay_label_prefix = "overlay-";

// Notes the foreground program, builds "warning" when missing (430 x 204,
// no frame, always on top, no taskbar entry, not focused when mapped),
// places it bottom right and shows it without a focus step.
shell::Result<void> show_warning(shell::AppHandle& app);

// Hides "warning" when it exists; failures are dropped.
void close_warning(shell::AppHandle& app);

// Notes the foreground program, hides every overlay, then per monitor
// "overlay-<n>" full screen on it, "overlay_role_changed" (true for the
// primary) before it is shown, and the focus on the primary overlay only.
// Primary: the monitor holding the cursor, else the first. No monitor:
// success without overlays. A failed "overlay_role_changed" ends the step
// with its text.
shell::Result<void> show_overlays(shell::AppHandle& app);

// Hides every "overlay-" window and makes it unfocusable; failures dropped.
void close_overlays(shell::AppHandle& app);

// Whether the heads-up or any overlay is on screen now (main thread).
bool warning_visible(shell::AppHandle& app);
bool overlays_visible(shell::AppHandle& app);

}  // namespace zembo::app_windows
