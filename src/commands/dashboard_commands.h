#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/activity/activity_records.h"
#include "src/shell/app_handle.h"
#include "src/shell/result.h"
#include "src/state/zembo_state.h"

namespace zembo::commands {

// The dashboard and the export. Command worker: both run on a copy of the
// repository with no lock held.

// The store limits the days (0 counts as 1, more than 90 as 90).
shell::Result<ActivityDashboard> query_activity_dashboard(state::ZemboState& state, std::uint32_t days);

inline constexpr std::string_view export_format_text = "Export format must be json or csv";

// "zembo-activity-<local %Y%m%d-%H%M%S>.<format>"
std::string export_file_name(std::int64_t now_epoch_ms, std::string_view format);

// Writes the export of the last 90 days ("json" or "csv", exactly) to a
// temporary file in the exports folder, forces it to disk and renames it to
// its name, so a disk that fills up leaves no cut-short file under that
// name; temporary files ("zembo-activity-*.tmp.*") that a crash left there
// are removed first. Answers the absolute path of the written file; every
// failure to write or place it is an activity storage error.
shell::Result<std::filesystem::path> write_activity_export(state::ZemboState& state, std::string_view format);

// Main thread: the exports folder in the desktop's file manager.
shell::Result<void> open_exports_folder(shell::AppHandle& app, state::ZemboState& state);

}  // namespace zembo::commands
