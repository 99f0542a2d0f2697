#include "src/commands/dashboard_commands.h"

#include <fnmatch.h>

#include <system_error>
#include <variant>

#include "core/files/replace_file.h"
#include "core/time/local_time.h"
#include "src/app_windows/panels.h"
#include "src/commands/review_commands.h"

namespace zembo::commands {

shell::Result<ActivityDashboard> query_activity_dashboard(state::ZemboState& state, std::uint32_t days) {
  auto repository = repository_copy(state);
  if (!repository) return std::unexpected(repository.error());
  auto dashboard = repository->dashboard(days, state.now_epoch_ms());
  if (!dashboard) return std::unexpected(dashboard.error().display_text());
  return std::move(*dashboard);
}

namespace {

// The temporary files of exports that a crash cut short. Exports run one at
// a time on the command worker, so any such file found when one begins is
// left over; a failure to remove one is no reason to refuse the export.
void remove_stale_export_files(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (::fnmatch("zembo-activity-*.tmp.*", name.c_str(), 0) != 0) continue;
    std::error_code ignored;
    if (entry->symlink_status(ignored).type() != std::filesystem::file_type::regular) continue;
    std::filesystem::remove(entry->path(), ignored);
  }
}

// A rename that fails is a storage failure of the export like any other, so
// its answer carries the activity prefix and the system's own text.
std::string placement_failure_text(const StorageError& error) {
  std::string message = std::visit([](const auto& cause) { return cause.message; }, error.cause);
  return ActivityError::storage(std::move(message)).display_text();
}

}  // namespace

std::string export_file_name(std::int64_t now_epoch_ms, std::string_view format) {
  return "zembo-activity-" + local_file_stamp(now_epoch_ms) + "." + std::string(format);
}

shell::Result<std::filesystem::path> write_activity_export(state::ZemboState& state, std::string_view format) {
  if (format != "json" && format != "csv") return std::unexpected(std::string(export_format_text));
  const std::int64_t now = state.now_epoch_ms();
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(state.storage.app_paths().exports_dir, error);
  if (error) folder = state.storage.app_paths().exports_dir;
  std::filesystem::path file = folder / export_file_name(now, format);
  std::filesystem::path temporary = file;
  temporary.replace_extension("tmp." + std::string(format));
  remove_stale_export_files(folder);

  auto repository = repository_copy(state);
  if (!repository) return std::unexpected(repository.error());
  auto written = format == "json" ? repository->export_json(temporary, now) : repository->export_csv(temporary, now);
  if (!written) {
    std::filesystem::remove(temporary, error);
    return std::unexpected(written.error().display_text());
  }
  if (auto placed = replace_file(temporary, file); !placed) {
    std::filesystem::remove(temporary, error);
    return std::unexpected(placement_failure_text(placed.error()));
  }
  return file;
}

shell::Result<void> open_exports_folder(shell::AppHandle& app, state::ZemboState& state) {
  return app_windows::open_folder(app, state.storage.app_paths().exports_dir);
}

}  // namespace zembo::commands
