/*
 * Runs one activity pass: it reads the desktop probe, gives the engine a tick under the activity
 * lock, and announces completed sessions once the lock is free. An announcement goes to the pages,
 * the journal and a desktop notice, whose activation opens the dashboard. Work on the tray,
 * notices and windows is passed to the main thread. The tracking state can also be sent on its
 * own, as commands do after changing it.
 */
#include "src/engine/activity_step.h"

#include <variant>

#include "core/json/json_codec.h"
#include "core/json/json_value.h"
#include "core/time/local_time.h"
#include "src/app_windows/panels.h"
#include "src/shell/exception_text.h"

namespace zembo::engine {
namespace {

using state::ZemboState;

// Given to the notice as its action id and checked again when the notice is activated, so both
// sides must use this one constant.
constexpr std::string_view review_argument = "review-session";

void log_tick_failure(ZemboState& state, const std::string& text) {
  (void)state.storage.app_log("ERROR", "Activity tracking tick failed: " + text);
}

// Work for the windows or the tray runs on the main thread; from another
// thread it is posted and not awaited, so no thread ever waits for the main
// thread while the main thread may be waiting for a lock it holds.
template <class Work>
void on_main_thread(shell::AppHandle& app, Work work) {
  if (app.on_main_thread()) {
    work();
  } else {
    (void)app.post_to_main_thread(std::move(work));
  }
}

void announce_completed_session(shell::AppHandle& app, ZemboState& state, const ActivitySession& session) {
  (void)app.pages().emit("session_completed", json::to_compact_text(session));
  // The journal gets only the id and the active seconds, while the pages receive the whole
  // session.
  json::JsonValue payload = json::JsonValue::object();
  payload["activeSecs"] = session.active_secs;
  payload["sessionId"] = session.id;
  (void)state.storage.event("activity_session_completed", std::move(payload));
  show_session_review_notification(app);
}

}  // namespace

ActivitySourceInput activity_source_from(const platform::ForegroundApplication& application) {
  ActivitySourceInput source;
  source.executable = application.executable;
  source.name = application.name;
  source.kind = ActivitySourceKind::application;
  return source;
}

namespace {

bool tick_and_announce(shell::AppHandle& app, ZemboState& state, platform::DesktopProbe& probe,
                       const ActivityPassInput& input) {
  const std::optional<platform::ForegroundApplication> application = probe.foreground_application();
  ActivityResult<std::vector<ActivityEvent>> result;
  {
    auto engine = state.activity_lock.lock();
    if (!engine) {
      // A poisoned lock becomes an ActivityError, so it is logged and answered below just like a
      // failed tick.
      result = std::unexpected(ActivityError::data(engine.error()));
    } else {
      ActivityTick tick;
      tick.local_date = local_date_text(input.now_epoch_ms);
      // Without a foreground application the source keeps its default and the tick still runs, so
      // the engine also hears of that time.
      if (application) tick.source = activity_source_from(*application);
      tick.now_epoch_ms = input.now_epoch_ms;
      tick.elapsed_secs = input.elapsed_secs;
      tick.idle_secs = input.idle_secs;
      tick.locked = probe.session_is_locked();
      tick.break_running = input.break_running;
      result = (*engine)->tick(tick);
    }
  }
  if (!result) {
    log_tick_failure(state, result.error().display_text());
    return false;
  }
  // The guard has gone by now, so sending, journalling and showing the notice do not hold up
  // others who need the engine.
  for (const ActivityEvent& event : *result) {
    if (const auto* completed = std::get_if<ActivityEvent::SessionCompleted>(&event.value)) {
      announce_completed_session(app, state, completed->session);
    }
  }
  return true;
}

}  // namespace

bool run_activity_step(shell::AppHandle& app, ZemboState& state, platform::DesktopProbe& probe,
                       const ActivityPassInput& input) {
  // A probe that throws on every pass (it runs with no lock held, so nothing
  // gets poisoned) must not take the pass's save step down with it.
  try {
    return tick_and_announce(app, state, probe, input);
  } catch (...) {
    // An exception ends like a failed tick: one ERROR line and false.
    log_tick_failure(state, shell::current_exception_text());
    return false;
  }
}

void emit_activity_state(shell::AppHandle& app, ZemboState& state) {
  TrackingStatus status;
  std::optional<ActivitySession> session;
  {
    // Status and session are read under one guard, so they describe the same moment. If the lock
    // or the status fails, nothing is sent and the tooltip stays as it was.
    auto engine = state.activity_lock.lock();
    if (!engine) return;
    auto current_status = (*engine)->status();
    if (!current_status) return;
    status = std::move(*current_status);
    session = (*engine)->current_session();
  }
  (void)app.pages().emit("tracking_status_changed", json::to_compact_text(status));
  (void)app.pages().emit("current_session_changed", session ? json::to_compact_text(*session) : "null");
  // The tooltip text is built here and moved into the closure, which may run after this function
  // has returned. app is held by reference and must outlive the posted work.
  on_main_thread(app, [&app, text = tray_tooltip_text(status.pending_reviews)]() mutable {
    (void)app.desktop().set_tray_tooltip(tray_icon_id, std::move(text));
  });
}

// With 0 pending the standing text is shown; with 3 it reads "Zembo - 3 session review(s)
// pending".
std::string tray_tooltip_text(std::uint64_t pending_reviews) {
  if (pending_reviews == 0) return "Zembo - Protecting your focus";
  return "Zembo - " + std::to_string(pending_reviews) + " session review(s) pending";
}

void show_session_review_notification(shell::AppHandle& app) {
  shell::ReviewNotice notice;
  notice.app_id = std::string(app.context().config.identifier);
  notice.title = "Zembo session ready";
  notice.body = "Two active hours are ready to review.";
  notice.action_id = std::string(review_argument);
  notice.action_label = "Review session";
  // The closure owns its copy of the notice, since it may run later on the main thread.
  on_main_thread(app, [&app, notice = std::move(notice)] {
    (void)app.desktop().show_review_notice(notice, [&app](std::string_view argument) {
      handle_review_notice_activation(app, argument);
    });
  });
}

void handle_review_notice_activation(shell::AppHandle& app, std::string_view argument) {
  // An empty argument opens the dashboard just as "review-session" does; any other is ignored.
  if (!argument.empty() && argument != review_argument) return;
  // Goes through on_main_thread again, so the activation may arrive on any thread.
  on_main_thread(app, [&app] { (void)app_windows::show_dashboard(app); });
}

}  // namespace zembo::engine
