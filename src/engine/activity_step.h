#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/activity_tick.h"
#include "src/probes/desktop_probe.h"
#include "src/probes/foreground_application.h"
#include "src/shell/app_handle.h"
#include "src/state/zembo_state.h"

namespace zembo::engine {

// What the engine loop learned in one pass, handed to the activity step.
struct ActivityPassInput {
  std::int64_t now_epoch_ms = 0;
  double elapsed_secs = 0.0;
  std::uint64_t idle_secs = 0;
  bool break_running = false;
};

// The observed foreground program as the activity engine's source: kind
// application, no domain, no title.
ActivitySourceInput activity_source_from(const platform::ForegroundApplication& application);

// Engine thread. Reads the foreground program with no lock held; under the
// activity lock reads today's local date (from `state.clock`), asks the
// probe whether the desktop is locked and ticks the activity engine. A
// failed tick (a poisoned lock counts as a data error with the poisoned-lock
// text; an exception anywhere in the step, the probe's included, counts with
// its own text) is logged as ERROR "Activity tracking tick failed: " and
// answers false. For each completed session, with no lock held: "session_completed",
// the journal line "activity_session_completed" {"activeSecs","sessionId"},
// then the review notice. True after a good tick.
bool run_activity_step(shell::AppHandle& app, state::ZemboState& state, platform::DesktopProbe& probe,
                       const ActivityPassInput& input);

// Any thread. Reads the tracking status and the current session under the
// activity lock, releases it, sends "tracking_status_changed" and
// "current_session_changed" (null without a session), and sets the tooltip
// of the tray icon "zembo-tray". Off the main thread the tooltip update is
// posted to the main thread rather than awaited, so the engine thread never
// waits for it. Poisoned lock or failed status: nothing at all.
void emit_activity_state(shell::AppHandle& app, state::ZemboState& state);

// "Zembo - Protecting your focus", or "Zembo - <n> session review(s) pending".
std::string tray_tooltip_text(std::uint64_t pending_reviews);

// The tray icon whose tooltip follows the tracking state.
inline constexpr std::string_view tray_icon_id = "zembo-tray";

// Any thread; the notice is shown from the main thread (posted when called
// elsewhere, never awaited). Title "Zembo session ready", body "Two active
// hours are ready to review.", button "Review session" with the argument
// "review-session"; a click on it or on the notice opens the dashboard.
void show_session_review_notification(shell::AppHandle& app);

// The notice's activation: an empty argument or "review-session" shows the
// dashboard (posted to the main thread when called elsewhere); anything
// else does nothing.
void handle_review_notice_activation(shell::AppHandle& app, std::string_view argument);

}  // namespace zembo::engine
