/*
 * Carries out the tracking commands by taking the activity lock, asking the engine and turning its
 * errors into text for the page. Pausing, resuming and deleting the history share one helper that
 * runs an engine method, journals it and sends the tracking state. Switching tracking on or off
 * goes through the settings instead: copy, change, save, then hand the activity part to the
 * engine.
 */
#include "src/commands/tracking_commands.h"

#include "src/commands/settings_commands.h"
#include "src/engine/activity_step.h"

namespace zembo::commands {
namespace {

using EngineStep = ActivityResult<void> (ActivityEngine::*)(std::int64_t);

// Runs one engine method, given as a member pointer, at the current time. When the lock or the
// step fails, nothing is journalled or sent.
shell::Result<void> change_tracking(shell::AppHandle& app, state::ZemboState& state, EngineStep step,
                                    std::string_view journal_kind) {
  {
    // The guard must end with this block, because emit_activity_state takes the activity lock
    // again.
    auto engine = state.activity_lock.lock();
    if (!engine) return std::unexpected(engine.error());
    if (auto changed = ((**engine).*step)(state.now_epoch_ms()); !changed) {
      return std::unexpected(changed.error().display_text());
    }
  }
  (void)state.storage.event(journal_kind, json::JsonValue::object());
  engine::emit_activity_state(app, state);
  return {};
}

}  // namespace

shell::Result<TrackingStatus> get_tracking_status(state::ZemboState& state) {
  auto engine = state.activity_lock.lock();
  if (!engine) return std::unexpected(engine.error());
  auto status = (*engine)->status();
  if (!status) return std::unexpected(status.error().display_text());
  return std::move(*status);
}

shell::Result<TrackingStatus> set_tracking_enabled(shell::AppHandle& app, state::ZemboState& state, bool enabled) {
  Settings settings;
  {
    // Held only for the copy, because put_settings_in_force has to reach the scheduler itself.
    auto scheduler = state.scheduler_lock.lock();
    if (!scheduler) return std::unexpected(scheduler.error());
    settings = (*scheduler)->settings();
  }
  // Consent is asked for only when switching on; switching off works without it.
  if (enabled && !settings.activity.consented) return std::unexpected(std::string(consent_required_text));
  settings.activity.enabled = enabled;
  // Commands that change settings all run on the command worker, one after
  // the other, so the copy above is still the settings in force here.
  auto in_force = put_settings_in_force(state, settings);
  // settings.json was not saved, so the engine keeps its old settings too.
  if (!in_force) return std::unexpected(in_force.error());
  auto engine = state.activity_lock.lock();
  if (!engine) return std::unexpected(engine.error());
  // Also when the runtime state could not be saved: settings.json says what
  // the engine must do from now on.
  (*engine)->update_settings(settings.activity);
  if (!in_force->runtime_saved) return std::unexpected(in_force->runtime_saved.error());
  // Read under the same guard as the update, so no engine pass can come between the new settings
  // and the status answered.
  auto status = (*engine)->status();
  if (!status) return std::unexpected(status.error().display_text());
  (void)app.pages().emit("tracking_status_changed", json::to_compact_text(*status));
  return std::move(*status);
}

shell::Result<void> pause_tracking(shell::AppHandle& app, state::ZemboState& state) {
  return change_tracking(app, state, &ActivityEngine::pause, "activity_tracking_paused");
}

shell::Result<void> resume_tracking(shell::AppHandle& app, state::ZemboState& state) {
  return change_tracking(app, state, &ActivityEngine::resume, "activity_tracking_resumed");
}

std::optional<ActivitySession> get_current_session(state::ZemboState& state) {
  auto engine = state.activity_lock.lock();
  if (!engine) return std::nullopt;
  return (*engine)->current_session();
}

shell::Result<void> delete_activity_history(shell::AppHandle& app, state::ZemboState& state) {
  return change_tracking(app, state, &ActivityEngine::delete_history, "activity_history_deleted");
}

}  // namespace zembo::commands
