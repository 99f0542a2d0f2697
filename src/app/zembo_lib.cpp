/*
 * Wires the application together and runs it until exit. run_until_exit registers the services and
 * callbacks on a builder, builds the context, then hands both to the GTK app, whose run call
 * receives handle_run_event. The other functions are those callbacks: setup_app supplies the
 * platform pieces to the set-up sequence, and the rest react to later starts, exit events and
 * main-thread failures. They share ZemboState through the app handle, and the exit and failure
 * handlers look it up with try_get because it may not be registered yet.
 */
#include "src/app/zembo_lib.h"

#include <cstdio>

#include "src/app/app_context_thread.h"
#include "src/app/launch_switches.h"
#include "src/app/setup_sequence.h"
#include "src/app/tray_handlers.h"
#include "src/app/window_close_policy.h"
#include "src/app_windows/panels.h"
#include "src/commands/page_commands.h"
#include "src/engine/engine_loop.h"
#include "src/platform/gtk/autostart_service.h"
#include "src/platform/gtk/clipboard_service.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/notification_service.h"
#include "src/platform/gtk/process_info.h"
#include "src/platform/gtk/single_instance_guard.h"
#include "src/platform/x11/x11_desktop_probe.h"
#include "src/state/shutdown.h"

namespace zembo::zembo_lib {

void handle_second_instance(shell::AppHandle& app, const std::vector<std::string>& arguments, const std::string&) {
  switch (app::window_for_later_start(app::launch_switches(arguments))) {
    case app::FirstWindow::settings: (void)app_windows::show_settings(app); break;
    case app::FirstWindow::dashboard: (void)app_windows::show_dashboard(app); break;
    case app::FirstWindow::quick_panel:
    // A later start that asks for no window still opens the quick panel, so launching again always
    // requests some window.
    case app::FirstWindow::none: (void)app_windows::show_quick_panel(app); break;
  }
}

shell::Result<void> setup_app(shell::AppHandle& app) {
  app::SetupPorts ports;
  ports.clock = std::make_shared<SystemWallClock>();
  // The probe is opened through a callback, so set-up decides when to connect, and a failure comes
  // back as an error value instead of a probe.
  ports.open_desktop_probe = []() -> shell::Result<std::shared_ptr<platform::DesktopProbe>> {
    auto probe = platform::x11::make_x11_desktop_probe();
    if (!probe) return std::unexpected(probe.error());
    return std::shared_ptr<platform::DesktopProbe>(std::move(*probe));
  };
  ports.start_engine_loop = [](shell::AppHandle& handle, std::shared_ptr<platform::DesktopProbe> probe) {
    engine::EnginePorts engine_ports;
    engine_ports.probe = std::move(probe);
    return engine::start_scheduler(handle, std::move(engine_ports));
  };
  ports.on_tray_icon = app::handle_tray_icon_event;
  ports.on_tray_menu = app::handle_tray_menu_event;
  const std::vector<std::string> arguments = platform::process_arguments();
  return app::set_up_zembo(app, arguments, ports);
}

// Both exit kinds pass the filter, so if one exit delivers both events, state::shutdown is called
// once for each.
void handle_run_event(shell::AppHandle& app, const shell::RunEvent& event) {
  if (event.kind != shell::RunEvent::Kind::exit_requested && event.kind != shell::RunEvent::Kind::exit) return;
  // Start-up may have stopped before the state was registered.
  if (auto state = app.state().try_get<state::ZemboState>()) state::shutdown(*state);
}

// Writes to the app log once the state exists and to stderr before that, so an early failure still
// leaves a message. A failed log write is ignored.
void handle_main_thread_failure(shell::AppHandle& app, const std::string& text) {
  const std::string message = std::string(main_thread_failure_prefix) + text;
  if (auto state = app.state().try_get<state::ZemboState>()) {
    (void)state->storage.app_log("ERROR", message);
  } else {
    (void)std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void run_until_exit() {
  shell::AppBuilder builder;
  builder
      .service(std::make_unique<platform::SingleInstanceGuard>(shell::SecondInstanceCallback(handle_second_instance)))
      .service(std::make_unique<platform::ClipboardService>())
      .service(std::make_unique<platform::NotificationService>())
      .service(std::make_unique<platform::AutostartService>(std::vector<std::string>{"--autostart"}))
      .page_command_handler(commands::handle_page_command)
      .window_event_handler(handle_window_close)
      .setup(setup_app)
      .main_thread_failure_handler(handle_main_thread_failure);

  // Must come before GtkApp::build, which consumes the context. Either failure ends the process
  // with status 101 and its own message.
  app::ContextBuild context = app::build_context_on_large_stack(app::build_app_context);
  switch (context.failure) {
    case app::ContextBuild::Failure::thread_not_started:
      platform::exit_process_now(101, "unable to create thread with 8MiB stack: " + context.error);
    case app::ContextBuild::Failure::build_failed:
      platform::exit_process_now(101, "failed to create the application context: " + context.error);
    case app::ContextBuild::Failure::none: break;
  }

  // The context is dereferenced only here, after the switch has dealt with both failure cases.
  auto app = platform::GtkApp::build(builder.take(), std::move(*context.context));
  if (!app) platform::exit_process_now(101, "error while building Zembo: " + app.error());
  (*app)->run(handle_run_event);
}

}  // namespace zembo::zembo_lib
