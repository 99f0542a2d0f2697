/*
 * Carries out the program's desktop requests by passing them on to the app and its services.
 * Tooltip, notice and clipboard work runs as a task given to the app's main-thread queue, whose
 * result becomes the caller's answer. Autostart calls run directly on the calling thread, and
 * opening a folder starts a separate program. The class keeps nothing but its reference to the
 * app, which must outlive it.
 */
#include "src/platform/gtk/gtk_desktop_services.h"

#include <gio/gio.h>

#include <string>
#include <vector>

#include "src/platform/gtk/added_environment.h"
#include "src/platform/gtk/autostart_service.h"
#include "src/platform/gtk/clipboard_service.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/notification_service.h"
#include "src/platform/gtk/tray_icon.h"

namespace zembo::platform {
namespace {

std::string missing(std::string_view service) { return std::string(service) + " service is not registered"; }

}  // namespace

shell::Result<void> GtkDesktopServices::set_tray_tooltip(std::string_view tray_id, std::string text) {
  // The task owns a copy of the id, since the view's text belongs to the caller. The icon is
  // looked up inside the task, so finding and changing it are one step on the queue.
  return app_.queue().query<void>([this, id = std::string(tray_id), text = std::move(text)]() -> shell::Result<void> {
    TrayIcon* tray = app_.find_tray(id);
    if (tray == nullptr) return std::unexpected("tray icon not found: " + id);
    tray->set_tooltip(text);
    return {};
  });
}

shell::Result<void> GtkDesktopServices::show_review_notice(const shell::ReviewNotice& notice,
                                                           shell::NoticeActivation on_activated) {
  auto* service = app_.find_service<NotificationService>();
  if (service == nullptr) return std::unexpected(missing("notification"));
  // The lambda is mutable so that its copy of the callback can be moved into the service; this
  // leaves the copy spent, so the task is good for one run.
  return app_.queue().query<void>(
      [service, notice, on_activated]() mutable { return service->show(notice, std::move(on_activated)); });
}

shell::Result<void> GtkDesktopServices::write_clipboard_text(std::string text) {
  auto* service = app_.find_service<ClipboardService>();
  if (service == nullptr) return std::unexpected(missing("clipboard"));
  return app_.queue().query<void>([service, text = std::move(text)] { return service->write_text(text); });
}

shell::Result<void> GtkDesktopServices::set_autostart(bool enabled) {
  auto* service = app_.find_service<AutostartService>();
  if (service == nullptr) return std::unexpected(missing("autostart"));
  return enabled ? service->enable() : service->disable();
}

shell::Result<bool> GtkDesktopServices::autostart_enabled() {
  auto* service = app_.find_service<AutostartService>();
  if (service == nullptr) return std::unexpected(missing("autostart"));
  return service->is_enabled();
}

// Success means that xdg-open was started, not that the folder was shown: its exit status is not
// collected.
shell::Result<void> GtkDesktopServices::open_folder(const std::filesystem::path& folder) {
  // The folder is one argument of the program, never text for a shell.
  std::string path = folder.string();
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), path.data(), nullptr};
  // Not what Zembo set for WebKit: a browser or file manager started from
  // here runs as it would from anywhere else.
  std::vector<std::string> environment = environment_for_started_programs();
  std::vector<gchar*> envp;
  envp.reserve(environment.size() + 1);
  // These pointers lead into the strings of environment, which must stay unchanged until the spawn
  // call returns.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv, envp.data(),
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, nullptr, &error)) {
    // The message is copied first because clearing the error frees it.
    std::string text = error != nullptr ? error->message : "unable to start xdg-open";
    g_clear_error(&error);
    return std::unexpected(text);
  }
  return {};
}

void GtkDesktopServices::exit(int code) { app_.request_exit(code); }

}  // namespace zembo::platform
