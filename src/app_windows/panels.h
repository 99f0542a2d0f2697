#pragma once

#include <filesystem>
#include <string_view>

#include "src/shell/app_handle.h"
#include "src/shell/result.h"

namespace zembo::app_windows {

// The three declared panels; they exist, hidden, from start-up and are only
// shown, placed, focused and hidden here. Main thread; no lock held.

inline constexpr std::string_view settings_unavailable_text = "Settings window is unavailable";
inline constexpr std::string_view dashboard_unavailable_text = "Dashboard window is unavailable";
inline constexpr std::string_view quick_panel_unavailable_text = "Quick panel window is unavailable";

// Centred, shown, unminimized, focused.
shell::Result<void> show_settings(shell::AppHandle& app);
// Shown where it was, unminimized, focused.
shell::Result<void> show_dashboard(shell::AppHandle& app);
// Shown, placed bottom right, focused.
shell::Result<void> show_quick_panel(shell::AppHandle& app);
// Hides the quick panel when visible, else `show_quick_panel`.
shell::Result<void> toggle_quick_panel(shell::AppHandle& app);

// Opens a folder (logs, exports) in the desktop's file manager without
// waiting; the error is the desktop's own text.
shell::Result<void> open_folder(shell::AppHandle& app, const std::filesystem::path& folder);

}  // namespace zembo::app_windows
