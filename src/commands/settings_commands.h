#pragma once

#include "core/json/json_value.h"
#include "core/settings/settings.h"
#include "src/shell/app_handle.h"
#include "src/shell/result.h"
#include "src/state/zembo_state.h"

namespace zembo::commands {

// Main thread: a copy of the settings in force.
shell::Result<Settings> get_settings(state::ZemboState& state);

// Command worker. Validates, saves settings.json, and only then puts the
// settings in force and saves the runtime state, so a failed save leaves the
// program on the settings that are on disk. Journals "settings_changed",
// hands the activity part to the activity engine (flushing its open segment
// before the store is pruned, so a source still in use is never deleted),
// brings the start-at-sign-in entry in line and sends the state. Answers the
// settings as received. When only the runtime state cannot be saved, the
// activity part still reaches the engine before that failure is answered.
shell::Result<Settings> save_settings(shell::AppHandle& app, state::ZemboState& state, const Settings& settings);

// Main thread: the diagnostics text of the settings (without the excluded
// programs) and the runtime state, on the clipboard.
shell::Result<void> copy_diagnostics(shell::AppHandle& app, state::ZemboState& state);

// The settings as the journal keeps them: the excluded programs only counted.
json::JsonValue settings_log_value(const Settings& settings);

// What `put_settings_in_force` did once settings.json was saved: the
// settings it replaced, and the save of the runtime state, whose failure
// leaves the new settings in force all the same.
struct SettingsInForce {
  Settings previous;
  shell::Result<void> runtime_saved;
};

// Saves settings.json, then replaces the scheduler's settings and saves the
// runtime state. Nothing in memory changes when the settings file cannot be
// saved (the failure is the answer); from then on the new settings are in
// force, and the caller must hand their activity part to the activity engine
// even when the runtime state could not be saved.
shell::Result<SettingsInForce> put_settings_in_force(state::ZemboState& state, const Settings& settings);

}  // namespace zembo::commands
