#pragma once

#include <expected>
#include <filesystem>

#include "core/files/storage_error.h"

namespace zembo {

// The fixed paths of one run, all under the data folder "Zembo".
struct AppPaths {
  std::filesystem::path data_dir;
  std::filesystem::path settings_file;    // settings.json
  std::filesystem::path settings_backup;  // settings.prev.json
  std::filesystem::path state_file;       // state.json
  std::filesystem::path state_backup;     // state.prev.json
  std::filesystem::path logs_dir;
  std::filesystem::path activity_db;
  std::filesystem::path exports_dir;

  // Finds the base folder, computes the paths and creates the logs and
  // exports folders with all their parents (new folders 0700), then narrows
  // what the user owns in the data folder to 0700 folders and 0600 files.
  static std::expected<AppPaths, StorageError> discover();

  // The paths under a given data folder; creates nothing.
  static AppPaths within(const std::filesystem::path& data_dir);

  friend bool operator==(const AppPaths&, const AppPaths&) = default;
};

// Where the data folder lives: LOCALAPPDATA when set; else $XDG_DATA_HOME
// (absolute), else ~/.local/share; the working directory only when there is
// no home either. The working directory is never read while one of the
// others is known.
std::expected<std::filesystem::path, StorageError> local_app_data_base();

}  // namespace zembo
