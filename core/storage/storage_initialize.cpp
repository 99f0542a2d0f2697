#include "core/storage/storage.h"

namespace zembo {
namespace {

// A main file that was set aside must not replace its previous copy, which
// is then the last good file: were the save at start cut short, no good
// file would be left. The broken bytes are kept in the corrupt copy.
PreviousCopy policy_after_loading(bool main_file_set_aside) {
  return main_file_set_aside ? PreviousCopy::keep : PreviousCopy::refresh;
}

}  // namespace

std::expected<StorageStart, StorageError> Storage::initialize(std::shared_ptr<const WallClock> clock) {
  auto paths = AppPaths::discover();
  if (!paths) return std::unexpected(std::move(paths.error()));
  Storage storage(std::move(*paths), std::move(clock));

  auto settings = storage.load_settings();
  if (!settings) return std::unexpected(std::move(settings.error()));
  auto state = storage.load_state();
  if (!state) return std::unexpected(std::move(state.error()));
  state->record.normalize(settings->record, storage.clock_->now_epoch_ms());

  if (auto saved = storage.save_settings(settings->record, policy_after_loading(settings->main_file_set_aside));
      !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  if (auto saved = storage.save_state(state->record, policy_after_loading(state->main_file_set_aside)); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  if (auto logged = storage.app_log("INFO", "Storage initialized"); !logged) {
    return std::unexpected(std::move(logged.error()));
  }
  return StorageStart{std::move(storage), std::move(settings->record), std::move(state->record)};
}

}  // namespace zembo
