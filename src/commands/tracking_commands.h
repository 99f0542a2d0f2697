#pragma once

#include <optional>

#include "core/activity/activity_records.h"
#include "src/shell/app_handle.h"
#include "src/shell/result.h"
#include "src/state/zembo_state.h"

namespace zembo::commands {

// The tracking commands. Command worker: they take the activity lock, which
// a history deletion holds for as long as the store needs.

shell::Result<TrackingStatus> get_tracking_status(state::ZemboState& state);

// Switching on needs the user's consent. Saves settings.json before the
// settings are put in force, so a failed save changes nothing; once it is
// saved the engine follows it, also when the runtime state then cannot be
// saved (that failure is the answer, and nothing is sent). Sends
// "tracking_status_changed" alone.
shell::Result<TrackingStatus> set_tracking_enabled(shell::AppHandle& app, state::ZemboState& state, bool enabled);

// Both journal their kind with {} and send the tracking state.
shell::Result<void> pause_tracking(shell::AppHandle& app, state::ZemboState& state);
shell::Result<void> resume_tracking(shell::AppHandle& app, state::ZemboState& state);

// None when nothing is tracked, and also when the activity lock is poisoned.
std::optional<ActivitySession> get_current_session(state::ZemboState& state);

// Journals "activity_history_deleted" with {} and sends the tracking state.
shell::Result<void> delete_activity_history(shell::AppHandle& app, state::ZemboState& state);

inline constexpr std::string_view consent_required_text =
    "Accept the local activity-data explanation before enabling tracking";

}  // namespace zembo::commands
