#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/files/atomic_save.h"
#include "core/files/storage_error.h"
#include "core/json/json_value.h"
#include "core/settings/settings.h"
#include "core/state/persisted_state.h"
#include "core/storage/app_paths.h"
#include "core/time/wall_clock.h"

namespace zembo {

// A record as loading found it. `main_file_set_aside` says the main file
// existed but could not be used and was copied aside; its previous copy is
// then the last good file and the save at start must not overwrite it.
template <class T>
struct Loaded {
  T record;
  bool main_file_set_aside = false;
};

struct StorageStart;

// The data folder service: settings and state files with their fallbacks
// and atomic saves, the event journal, the application log and the
// diagnostics text. Shared by the main thread and the engine loop; it keeps
// no file open between calls. Saves of either file take one save lock of
// their own, held from the temporary file to the read-back and never while
// waiting for anything else. Journal and log lines take no lock: each is
// appended with one write.
class Storage {
 public:
  Storage(AppPaths paths, std::shared_ptr<const WallClock> clock);

  // Discovers and creates the folders, loads both files through their
  // fallbacks, normalises the state, saves both back and logs
  // "Storage initialized".
  static std::expected<StorageStart, StorageError> initialize(
      std::shared_ptr<const WallClock> clock = std::make_shared<SystemWallClock>());

  const AppPaths& app_paths() const { return app_paths_; }

  // settings.json, else settings.prev.json, else the defaults; a main file
  // that cannot be read, parsed or migrated is copied aside first. Fails only
  // when that copy fails.
  std::expected<Loaded<Settings>, StorageError> load_settings() const;

  // state.json, else state.prev.json, else the default state; the same
  // chain as the settings without a migration step.
  std::expected<Loaded<PersistedState>, StorageError> load_state() const;

  // Validates, then saves settings.json atomically.
  std::expected<void, StorageError> save_settings(const Settings& settings);

  // Saves state.json atomically.
  std::expected<void, StorageError> save_state(const PersistedState& state);

  // Copies an unreadable file to "<stem>.corrupt-<local time>.json" in the
  // data folder; a file that is gone by now is left alone.
  std::expected<void, StorageError> preserve_corrupt(const std::filesystem::path& file, std::string_view stem) const;

  // One compact line {"payload","ts","type"}, keys sorted at every depth, in
  // logs/events-<local date>.jsonl.
  std::expected<void, StorageError> event(std::string_view type, json::JsonValue payload) const;

  // "YYYY-MM-DD HH:MM:SS.mmm [LEVEL] message" in logs/zembo-<local date>.log;
  // the message is written as given.
  std::expected<void, StorageError> app_log(std::string_view level, std::string_view message) const;

  // The report the user copies from the settings page: a fixed header, the
  // data folder, the time, then both records as pretty JSON.
  std::string diagnostics_text(const Settings& settings, const PersistedState& state) const;

 private:
  std::expected<void, StorageError> save_settings(const Settings& settings, PreviousCopy policy);
  std::expected<void, StorageError> save_state(const PersistedState& state, PreviousCopy policy);

  AppPaths app_paths_;
  std::shared_ptr<const WallClock> clock_;
  // Behind a pointer so a Storage can be returned by value; never replaced.
  std::unique_ptr<std::mutex> save_lock_;
};

struct StorageStart {
  Storage storage;
  Settings settings;
  PersistedState state;  // normalised against `settings`
};

}  // namespace zembo
