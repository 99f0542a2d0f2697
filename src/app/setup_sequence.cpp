/*
 * Brings the app up in one pass, from storage through the engines to the first window. Storage,
 * scheduler and activity engine are built as locals and then moved into the shared state, which
 * the app hands to whatever starts later. A required step that fails returns its error text at
 * once, while the journal line, the log line and the sign-in switch are best effort.
 */
#include "src/app/setup_sequence.h"

#include "core/activity/activity_repository.h"
#include "core/activity_engine/activity_engine.h"
#include "core/json/json_value.h"
#include "core/scheduler/scheduler.h"
#include "core/storage/storage.h"
#include "core/time/local_time.h"
#include "core/version/app_version.h"
#include "src/app/launch_switches.h"
#include "src/app_windows/desktop_probe_access.h"
#include "src/app_windows/panels.h"
#include "src/state/zembo_state.h"

namespace zembo::app {
namespace {

shell::Result<void> open_window(shell::AppHandle& app, FirstWindow window) {
  switch (window) {
    case FirstWindow::settings: return app_windows::show_settings(app);
    case FirstWindow::dashboard: return app_windows::show_dashboard(app);
    case FirstWindow::quick_panel: return app_windows::show_quick_panel(app);
    case FirstWindow::none: break;
  }
  return {};
}

}  // namespace

shell::Result<void> set_up_zembo(shell::AppHandle& app, std::span<const std::string> arguments,
                                 const SetupPorts& ports) {
  auto opened = Storage::initialize(ports.clock);
  if (!opened) return std::unexpected("Unable to initialize Zembo storage: " + opened.error().display_text());
  // Copied now, because the settings are moved into the scheduler long before the tray is up and
  // this is needed.
  const bool start_at_sign_in = opened->settings.experience.start_with_windows;

  auto repository =
      ActivityRepository::initialize(opened->storage.app_paths().activity_db, ports.clock->now_epoch_ms());
  if (!repository) {
    return std::unexpected("Unable to initialize activity storage: " + repository.error().display_text());
  }
  if (auto pruned = repository->prune(opened->settings.activity.retention_days, ports.clock->now_epoch_ms()); !pruned) {
    return std::unexpected("Unable to prune activity storage: " + pruned.error().display_text());
  }

  // Read once, so the timestamp and the local date given to the engine belong to the same moment
  // even around midnight.
  const std::int64_t now = ports.clock->now_epoch_ms();
  auto activity = ActivityEngine::create(std::move(*repository), opened->settings.activity, now, local_date_text(now));
  if (!activity) return std::unexpected("Unable to initialize activity tracking: " + activity.error().display_text());

  Scheduler scheduler(std::move(opened->settings), std::move(opened->state), *ports.clock);

  // A lost journal line or log line does not stop the start.
  (void)opened->storage.event("app_started", json::JsonValue::object({{"version", std::string(app_version())}}));
  (void)opened->storage.app_log("INFO", "Zembo started");

  // From here on every handler and thread finds the state.
  app.state().manage(std::make_shared<state::ZemboState>(ports.clock, std::move(opened->storage), std::move(scheduler),
                                                         std::move(*activity)));

  if (auto tray = build_tray(app, ports.on_tray_icon, ports.on_tray_menu); !tray) return tray;

  // Only brought up to date here; switching it off is the settings page's.
  if (start_at_sign_in) (void)app.desktop().set_autostart(true);

  auto probe = ports.open_desktop_probe();
  if (!probe) return std::unexpected(probe.error());
  // Registered before the monitor and the loop start, so code running on their threads can already
  // find the probe through the app.
  app_windows::register_desktop_probe(app, *probe);
  if (auto monitor = (*probe)->start_foreground_monitor(); !monitor) return std::unexpected(monitor.error());
  if (auto loop = ports.start_engine_loop(app, *probe); !loop) return loop;

  // With autostart alone this is FirstWindow::none, which open_window treats as success.
  return open_window(app, first_window(launch_switches(arguments)));
}

}  // namespace zembo::app
