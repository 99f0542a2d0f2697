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
// settings as received.
shell::Result<Settings> save_settings(shell::AppHandle& app, state::ZemboState& state, const Settings& settings);

// Main thread: the diagnostics text of the settings (without the excluded
// programs) and the runtime state, on the clipboard.
shell::Result<void> copy_diagnostics(shell::AppHandle& app, state::ZemboState& state);

// The settings as the journal keeps them: the excluded programs only counted.
json::JsonValue settings_log_value(const Settings& settings);

// Saves settings.json, then replaces the scheduler's settings and saves the
// runtime state; answers the settings that were in force before. Nothing in
// memory changes when the settings file cannot be saved.
shell::Result<Settings> put_settings_in_force(state::ZemboState& state, const Settings& settings);

}  // namespace zembo::commands
