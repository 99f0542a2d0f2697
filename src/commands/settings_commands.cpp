/*
 * Reads and saves the settings, and copies diagnostics to the clipboard. A complete save keeps a
 * fixed order: validate, write to storage, replace in the scheduler, persist the runtime, journal,
 * update the activity engine, align autostart, send the new state. A step that fails ends the save
 * with its error, except that journal and autostart failures do not change the answer. The
 * scheduler lock and the activity lock are taken one after the other, each in its own helper.
 */
#include "src/commands/settings_commands.h"

#include "src/engine/batch_application.h"
#include "src/state/persist_runtime.h"

namespace zembo::commands {
namespace {

constexpr std::string_view autostart_warning = "Unable to update Windows autostart registration: ";

// The registration as the desktop reports it, so a change that failed
// earlier is tried again; the previous setting when the desktop cannot say.
void align_autostart(shell::AppHandle& app, state::ZemboState& state, bool previous, bool wanted) {
  // With autostart wanted and the previous setting also on, a desktop that reports it off still
  // gets the change. A failure is logged but does not fail the save.
  auto registered = app.desktop().autostart_enabled();
  const bool current = registered ? *registered : previous;
  if (current == wanted) return;
  if (auto changed = app.desktop().set_autostart(wanted); !changed) {
    (void)state.storage.app_log("WARN", std::string(autostart_warning) + changed.error());
  }
}

// Under one hold of the activity lock, so the engine loop cannot write a
// segment between the flush and the prune.
shell::Result<void> apply_activity_settings(state::ZemboState& state, const ActivitySettings& activity) {
  auto engine = state.activity_lock.lock();
  if (!engine) return std::unexpected(engine.error());
  (*engine)->update_settings(activity);
  const std::int64_t now = state.now_epoch_ms();
  if (auto flushed = (*engine)->flush(now); !flushed) return std::unexpected(flushed.error().display_text());
  // The result is checked only after the cache is emptied, so the cache is cleared even when
  // pruning fails. A failed flush returns earlier, before anything is pruned.
  auto pruned = (*engine)->repository().prune(activity.retention_days, now);
  (*engine)->clear_source_cache();
  if (!pruned) return std::unexpected(pruned.error().display_text());
  return {};
}

}  // namespace

shell::Result<Settings> get_settings(state::ZemboState& state) {
  auto scheduler = state.scheduler_lock.lock();
  if (!scheduler) return std::unexpected(scheduler.error());
  return (*scheduler)->settings();
}

shell::Result<SettingsInForce> put_settings_in_force(state::ZemboState& state, const Settings& settings) {
  // Asked before the file is written, so a lock already poisoned does not leave new settings on
  // disk that the scheduler never took. The lock is still checked below, as it can be poisoned in
  // between.
  if (state.scheduler_lock.poisoned()) return std::unexpected(std::string(state::poisoned_lock_text));
  if (auto saved = state.storage.save_settings(settings); !saved) {
    return std::unexpected(saved.error().display_text());
  }
  SettingsInForce in_force;
  {
    auto scheduler = state.scheduler_lock.lock();
    if (!scheduler) return std::unexpected(scheduler.error());
    // Has to be read before the replacement; the journal entry and the autostart step need the old
    // values.
    in_force.previous = (*scheduler)->settings();
    if (auto replaced = (*scheduler)->replace_settings(settings); !replaced) {
      return std::unexpected(replaced.error());
    }
  }
  // Runs after the guard's block has ended. A failure is carried in the result, not returned as
  // the error, so save_settings can still bring the activity engine in line.
  in_force.runtime_saved = state::persist_runtime(state);
  return in_force;
}

shell::Result<Settings> save_settings(shell::AppHandle& app, state::ZemboState& state, const Settings& settings) {
  if (auto valid = settings.validate(); !valid) return std::unexpected(valid.error());
  auto in_force = put_settings_in_force(state, settings);
  if (!in_force) return std::unexpected(in_force.error());
  if (!in_force->runtime_saved) {
    // settings.json and the scheduler hold the new settings already; the
    // activity engine must not stay behind them (tracking switched off would
    // go on recording). The answer is the save's failure all the same.
    (void)apply_activity_settings(state, settings.activity);
    return std::unexpected(in_force->runtime_saved.error());
  }

  json::JsonValue change = json::JsonValue::object();
  change["new"] = settings_log_value(settings);
  change["old"] = settings_log_value(in_force->previous);
  (void)state.storage.event("settings_changed", std::move(change));

  if (auto applied = apply_activity_settings(state, settings.activity); !applied) {
    return std::unexpected(applied.error());
  }
  align_autostart(app, state, in_force->previous.experience.start_with_windows, settings.experience.start_with_windows);
  engine::emit_state(app, state);
  return settings;
}

shell::Result<void> copy_diagnostics(shell::AppHandle& app, state::ZemboState& state) {
  Settings settings;
  PersistedState runtime;
  {
    auto scheduler = state.scheduler_lock.lock();
    if (!scheduler) return std::unexpected(scheduler.error());
    settings = (*scheduler)->settings();
    runtime = (*scheduler)->state();
  }
  // Clears the local copy only, before the text is built, so the excluded app names are not passed
  // on to the diagnostics and the scheduler keeps its list.
  settings.activity.excluded_apps.clear();
  return app.desktop().write_clipboard_text(state.storage.diagnostics_text(settings, runtime));
}

json::JsonValue settings_log_value(const Settings& settings) {
  json::JsonValue value = json::to_json_value(settings);
  if (!value.is_object()) return json::JsonValue::object();
  // Two excluded apps are logged as {"count":2} in place of their names. Without an "activity"
  // object the value stays as it is.
  auto activity = value.find("activity");
  if (activity != value.end() && activity->is_object()) {
    (*activity)["excludedApps"] =
        json::JsonValue{{"count", static_cast<std::uint64_t>(settings.activity.excluded_apps.size())}};
  }
  return value;
}

}  // namespace zembo::commands
