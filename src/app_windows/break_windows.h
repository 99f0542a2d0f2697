#pragma once

#include <string_view>

#include "src/shell/app_handle.h"
#include "src/shell/result.h"

namespace zembo::app_windows {

// The heads-up and the break overlays. The heads-up is built on first use,
// then hidden and shown again for every later warning. The overlays are
// built for each break, while its heads-up shows or else when it starts, in
// a web process of their own, and destroyed after it, so that what a
// full-screen page leaves behind at each showing goes with its process.
// Call them on the main thread (the batch application and the engine's
// main-thread step do); they take no lock of the shared state and must not
// be called while one is held.

inline constexpr std::string_view warning_label = "warning";
inline constexpr std::string_view overlay_label_prefix = "overlay-";

// Notes the foreground program, builds "warning" when missing (430 x 204,
// no frame, always on top, no taskbar entry, not focused when mapped),
// places it bottom right and shows it without a focus step.
shell::Result<void> show_warning(shell::AppHandle& app);

// Hides "warning" when it exists; failures are dropped.
void close_warning(shell::AppHandle& app);

// Builds, hidden, the "overlay-<n>" of each monitor that has none yet, so
// its page has loaded by the break; destroys the overlays of monitors that
// are gone. The first failure ends it with its text.
shell::Result<void> prepare_overlays(shell::AppHandle& app);

// Notes the foreground program, destroys the overlays of monitors that are
// gone, then per monitor "overlay-<n>" (built when missing) full screen on
// it, "overlay_role_changed" (true for the primary) before it is shown, and
// the focus on the primary overlay only. Primary: the monitor holding the
// cursor, else the first. No monitor: success without overlays. A failed
// "overlay_role_changed" ends the step with its text.
shell::Result<void> show_overlays(shell::AppHandle& app);

// Destroys every "overlay-" window; failures dropped.
void close_overlays(shell::AppHandle& app);

// Whether the heads-up or any overlay is on screen now, and whether any
// overlay exists, shown or prepared (main thread).
bool warning_visible(shell::AppHandle& app);
bool overlays_visible(shell::AppHandle& app);
bool overlays_built(shell::AppHandle& app);

}  // namespace zembo::app_windows
