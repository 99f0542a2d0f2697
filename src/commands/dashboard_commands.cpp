#include "src/commands/dashboard_commands.h"

#include <system_error>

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

  auto repository = repository_copy(state);
  if (!repository) return std::unexpected(repository.error());
  auto written = format == "json" ? repository->export_json(temporary, now) : repository->export_csv(temporary, now);
  if (!written) {
    std::filesystem::remove(temporary, error);
    return std::unexpected(written.error().display_text());
  }
  if (auto placed = replace_file(temporary, file); !placed) {
    std::filesystem::remove(temporary, error);
    return std::unexpected(placed.error().display_text());
  }
  return file;
}

shell::Result<void> open_exports_folder(shell::AppHandle& app, state::ZemboState& state) {
  return app_windows::open_folder(app, state.storage.app_paths().exports_dir);
}

}  // namespace zembo::commands
