/*
 * Reads the settings and the saved state back from disk. Each loader hands its two paths, a parse
 * step and its defaults to one shared template, which tries the main file, the previous copy and
 * then the defaults. A main file that exists but cannot be used is first copied aside, and the
 * flag in the result reports that. A load fails only when this copy cannot be made.
 */
#include <system_error>

#include "core/files/file_io.h"
#include "core/storage/storage.h"
#include "core/time/local_time.h"

namespace zembo {
namespace {

// The fallback chain shared by both files: the main file, then its previous
// copy, then `fallback`. `parse` turns a file's text into the record, or
// nothing when the text cannot be used; why is of no interest here.
template <class T, class Parse, class Fallback>
std::expected<Loaded<T>, StorageError> load_with_fallbacks(const Storage& storage,
                                                           const std::filesystem::path& main_file,
                                                           const std::filesystem::path& previous_copy,
                                                           std::string_view corrupt_stem, Parse parse,
                                                           Fallback fallback) {
  bool set_aside = false;
  auto text = read_whole_file(main_file);
  // Only a file that does not exist skips the copying. One that exists but cannot be read is
  // treated like one that does not parse.
  const bool missing = !text && text.error() == std::errc::no_such_file_or_directory;
  if (!missing) {
    if (text) {
      if (auto record = parse(*text)) return Loaded<T>{std::move(*record), false};
    }
    // The copy must exist before a fallback is handed out, because a later save replaces the main
    // file. If copying fails, the load stops here, even when the previous copy would be usable.
    if (auto kept = storage.preserve_corrupt(main_file, corrupt_stem); !kept) {
      return std::unexpected(std::move(kept.error()));
    }
    set_aside = true;
  }
  // A bad previous copy is passed over without being set aside. With neither file present, the
  // result is the defaults and a false flag.
  if (auto previous = read_whole_file(previous_copy)) {
    if (auto record = parse(*previous)) return Loaded<T>{std::move(*record), set_aside};
  }
  return Loaded<T>{fallback(), set_aside};
}

}  // namespace

std::expected<void, StorageError> Storage::preserve_corrupt(const std::filesystem::path& file,
                                                            std::string_view stem) const {
  // `exists` also returns false when the check itself fails, so the error code separates that from
  // a file that is absent.
  std::error_code exists_error;
  if (!std::filesystem::exists(file, exists_error)) {
    if (exists_error) return std::unexpected(io_error(exists_error));
    return {};
  }
  // At 09:05:07 local time on 4 March 2025, the stem "state" gives
  // "state.corrupt-20250304-090507.json".
  const auto copy =
      app_paths_.data_dir / (std::string(stem) + ".corrupt-" + local_file_stamp(clock_->now_epoch_ms()) + ".json");
  if (auto error = copy_file_synced(file, copy)) return std::unexpected(io_error(error));
  return {};
}

std::expected<Loaded<Settings>, StorageError> Storage::load_settings() const {
  const auto parse = [](const std::string& text) -> std::optional<Settings> {
    auto read = Settings::from_json_text(text);
    if (!read) return std::nullopt;
    // A record that parses but cannot be migrated counts as unusable too, so its file is set aside
    // in the same way.
    auto migrated = Settings::migrate(std::move(*read));
    if (!migrated) return std::nullopt;
    return std::move(*migrated);
  };
  return load_with_fallbacks<Settings>(*this, app_paths_.settings_file, app_paths_.settings_backup, "settings-invalid",
                                       parse, &Settings::defaults);
}

std::expected<Loaded<PersistedState>, StorageError> Storage::load_state() const {
  const auto parse = [](const std::string& text) -> std::optional<PersistedState> {
    auto read = PersistedState::from_json_text(text);
    if (!read) return std::nullopt;
    return std::move(*read);
  };
  // The clock is read only when this is called, that is, once both files have failed.
  const auto fallback = [this] { return PersistedState::defaults_at(clock_->now_epoch_ms()); };
  return load_with_fallbacks<PersistedState>(*this, app_paths_.state_file, app_paths_.state_backup, "state", parse,
                                             fallback);
}

}  // namespace zembo
