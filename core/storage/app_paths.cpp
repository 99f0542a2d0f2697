#include "core/storage/app_paths.h"

#include "core/files/private_files.h"
#include "core/files/user_home.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace zembo {
namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is written only while Zembo starts, before its threads
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> home_folder() {
  if (auto home = env_path("HOME")) return home;
  // No HOME in the environment (some service launchers): ask the user database.
  return user_database_home();
}

}  // namespace

std::expected<std::filesystem::path, StorageError> local_app_data_base() {
  if (auto base = env_path("LOCALAPPDATA")) return *base;
  // The XDG rules: an empty or relative value counts as not set.
  if (auto xdg = env_path("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return *xdg;
  if (auto home = home_folder()) return *home / ".local" / "share";
  std::error_code error;
  auto current = std::filesystem::current_path(error);
  if (error) return std::unexpected(io_error(error));
  return current;
}

AppPaths AppPaths::within(const std::filesystem::path& data_dir) {
  return AppPaths{
      .data_dir = data_dir,
      .settings_file = data_dir / "settings.json",
      .settings_backup = data_dir / "settings.prev.json",
      .state_file = data_dir / "state.json",
      .state_backup = data_dir / "state.prev.json",
      .logs_dir = data_dir / "logs",
      .activity_db = data_dir / "activity.db",
      .exports_dir = data_dir / "exports",
  };
}

std::expected<AppPaths, StorageError> AppPaths::discover() {
  auto base = local_app_data_base();
  if (!base) return std::unexpected(std::move(base.error()));
  AppPaths paths = within(*base / "Zembo");
  for (const auto* folder : {&paths.logs_dir, &paths.exports_dir}) {
    if (auto error = create_private_folders(*folder)) return std::unexpected(io_error(error));
  }
  // Folders and files of an earlier run may date from before they were kept
  // private, or have been restored with wider modes.
  restrict_to_owner(paths.data_dir);
  return paths;
}

}  // namespace zembo
