#include "src/app/zembo_lib.h"

#include "src/app/app_context_thread.h"
#include "src/app/window_close_policy.h"
#include "src/platform/gtk/autostart_service.h"
#include "src/platform/gtk/clipboard_service.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/notification_service.h"
#include "src/platform/gtk/single_instance_guard.h"

namespace zembo::zembo_lib {

// No program command exists yet: every name is left to the shell, which
// answers with its own not-found text naming the command.
std::optional<shell::CommandAnswer> handle_command(shell::AppHandle&, const shell::PageCommand&) {
  return std::nullopt;
}

// Opening a window for a later start needs the panel windows' operations,
// which are not here yet; the handover itself is complete.
void handle_second_instance(shell::AppHandle&, const std::vector<std::string>&, const std::string&) {}

// Start-up work arrives with storage and the engines; until then the
// declared windows stay hidden.
shell::Result<void> setup_app(shell::AppHandle&) { return {}; }

void handle_run_event(shell::AppHandle&, const shell::RunEvent&) {}

void run() {
  shell::AppBuilder builder;
  builder.service(std::make_unique<platform::SingleInstanceGuard>(shell::SecondInstanceCallback(handle_second_instance)))
      .service(std::make_unique<platform::ClipboardService>())
      .service(std::make_unique<platform::NotificationService>())
      .service(std::make_unique<platform::AutostartService>(std::vector<std::string>{"--autostart"}))
      .page_command_handler(handle_command)
      .window_event_handler(handle_window_close)
      .setup(setup_app);

  app::ContextBuild context = app::build_context_on_large_stack(app::build_app_context);
  switch (context.failure) {
    case app::ContextBuild::Failure::thread_not_started:
      platform::exit_process_now(101, "unable to create thread with 8MiB stack: " + context.error);
    case app::ContextBuild::Failure::build_failed:
      platform::exit_process_now(101, "failed to create the application context: " + context.error);
    case app::ContextBuild::Failure::none:
      break;
  }

  auto app = platform::GtkApp::build(builder.take(), std::move(*context.context));
  if (!app) platform::exit_process_now(101, "error while building Zembo: " + app.error());
  (*app)->run(handle_run_event);
}

}  // namespace zembo::zembo_lib
