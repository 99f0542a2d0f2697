#include "core/storage/storage.h"

namespace zembo {

std::expected<StorageStart, StorageError> Storage::initialize(std::shared_ptr<const WallClock> clock) {
  auto paths = AppPaths::discover();
  if (!paths) return std::unexpected(std::move(paths.error()));
  Storage storage(std::move(*paths), std::move(clock));

  auto settings = storage.load_settings();
  if (!settings) return std::unexpected(std::move(settings.error()));

  // A main file that was set aside must not replace its good previous copy:
  // if this save were cut short, no good file would be left.
  const auto settings_policy = settings->main_file_set_aside ? PreviousCopy::keep : PreviousCopy::refresh;
  if (auto saved = storage.save_settings(settings->record, settings_policy); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  if (auto logged = storage.app_log("INFO", "Storage initialized"); !logged) {
    return std::unexpected(std::move(logged.error()));
  }
  return StorageStart{std::move(storage), std::move(settings->record)};
}

}  // namespace zembo
