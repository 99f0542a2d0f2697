#include "src/app/tray_handlers.h"

#include <array>
#include <exception>
#include <functional>
#include <memory>

#include "src/app_windows/panels.h"
#include "src/commands/command_worker.h"
#include "src/commands/window_commands.h"
#include "src/engine/activity_step.h"
#include "src/engine/batch_application.h"
#include "src/state/zembo_state.h"

namespace zembo::app {
namespace {

using StatePtr = std::shared_ptr<state::ZemboState>;
using Item = std::function<void(shell::AppHandle&, const StatePtr&)>;

// Nothing a tray item does is reported, and an exception must never reach
// the event loop; a lock guard it unwound through has poisoned its lock.
template <class Body>
void dropping_failures(Body&& body) noexcept {
  try {
    body();
  } catch (...) {  // NOLINT(bugprone-empty-catch): dropping the failure is the point, see above
  }
}

void show_quick_panel(shell::AppHandle& app, const StatePtr&) { (void)app_windows::show_quick_panel(app); }
void show_settings(shell::AppHandle& app, const StatePtr&) { (void)app_windows::show_settings(app); }
void show_dashboard(shell::AppHandle& app, const StatePtr&) { (void)app_windows::show_dashboard(app); }

void take_break(shell::AppHandle& app, const StatePtr& state) {
  (void)engine::apply_scheduler_operation(app, *state, [](Scheduler& scheduler, std::int64_t now) {
    return scheduler.start_break("lookaway", now);
  });
}

Item pause_for(std::string_view mode) {
  return [mode](shell::AppHandle& app, const StatePtr& state) { (void)engine::perform_pause(app, *state, mode); };
}

void resume(shell::AppHandle& app, const StatePtr& state) {
  (void)engine::apply_scheduler_operation(app, *state,
                                          [](Scheduler& scheduler, std::int64_t)
                                              -> Scheduler::Result<Scheduler::Events> { return scheduler.resume(); });
}

// On the command worker, like the page commands that take the activity lock,
// which a history deletion may hold for a while. No journal line.
Item tracking(ActivityResult<void> (ActivityEngine::*step)(std::int64_t)) {
  return [step](shell::AppHandle& app, const StatePtr& state) {
    auto worker = commands::command_worker(app);
    if (!worker) return;
    (*worker)->post([&app, state, step] {
      dropping_failures([&] {
        {
          auto engine = state->activity_lock.lock();
          if (!engine) return;
          if (!((**engine).*step)(state->now_epoch_ms())) return;
        }
        engine::emit_activity_state(app, *state);
      });
    });
  };
}

// After the work already queued on the command worker, then on the main
// thread. Without a worker nothing can be queued on it, so it quits at once.
void quit(shell::AppHandle& app, const StatePtr& state) {
  auto stop = [&app, state] { dropping_failures([&] { commands::quit(app, *state); }); };
  auto worker = commands::command_worker(app);
  if (!worker) return stop();
  (*worker)->post([&app, stop] { app.post_to_main_thread(stop); });
}

struct MenuItem {
  std::string_view id;
  Item run;
};

const std::array<MenuItem, 12>& menu_items() {
  static const std::array<MenuItem, 12> items{{
      {"open", show_quick_panel},
      {"settings", show_settings},
      {"dashboard", show_dashboard},
      {"take-break", take_break},
      {"pause-15", pause_for("15m")},
      {"pause-60", pause_for("1h")},
      {"pause-today", pause_for("today")},
      {"pause-until", pause_for("indefinite")},
      {"resume", resume},
      {"pause-tracking", tracking(&ActivityEngine::pause)},
      {"resume-tracking", tracking(&ActivityEngine::resume)},
      {"quit", quit},
  }};
  return items;
}

}  // namespace

void handle_tray_icon_event(shell::AppHandle& app, const shell::TrayIconEvent& event) {
  if (event.kind != shell::TrayEventKind::click || event.button != shell::MouseButton::left ||
      event.state != shell::ButtonState::up) {
    return;
  }
  dropping_failures([&] { (void)app_windows::toggle_quick_panel(app); });
}

void handle_tray_menu_event(shell::AppHandle& app, std::string_view id) {
  for (const MenuItem& item : menu_items()) {
    if (item.id != id) continue;
    StatePtr state = app.state().try_get<state::ZemboState>();
    if (!state) return;
    dropping_failures([&] { item.run(app, state); });
    return;
  }
}

}  // namespace zembo::app
