#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "src/shell/app_builder.h"
#include "src/shell/listener_registry.h"
#include "src/shell/main_thread_queue.h"
#include "src/shell/page_bridge.h"

namespace zembo::platform {

class GtkWindowHost;
class GtkPageBus;
class GtkDesktopServices;
class TrayIcon;
class DesktopColorScheme;

// The shell on GTK3 and WebKit2GTK: one process, one main thread that owns
// every GTK and WebKit object, windows that each hold one web view.
class GtkApp final : public shell::AppHandle {
 public:
  // Opens the display, creates the event loop on the calling thread and sets
  // up each registered service in order. A service may end the process here
  // (a later start that handed over to the running instance).
  static shell::Result<std::unique_ptr<GtkApp>> build(shell::AppDefinition definition, shell::AppContext context);

  ~GtkApp() override;

  // Creates the declared windows, reports ready and runs the setup hook.
  shell::Result<void> start(shell::RunEventCallback on_run_event);

  // `start`, then the event loop; ends the process with the exit code of the
  // exit request, or with 101 when a window or the setup hook fails.
  [[noreturn]] void run(shell::RunEventCallback on_run_event);

  bool exit_requested() const { return exit_requested_; }

  // Asks the loop to end with `code`; the first request wins. Any thread.
  void request_exit(int code);

  // The X connection is gone. Once started: the exit request (unless one
  // came before) and the final exit are reported within a bounded time, then
  // the process ends with the requested code, 0 when nobody asked for one.
  // Before the setup hook has finished: a failed start, ended with 101.
  [[noreturn]] void display_lost();
  static constexpr std::chrono::seconds display_lost_shutdown_limit{5};

  shell::WindowHost& windows() override;
  shell::PageBus& pages() override;
  shell::DesktopServices& desktop() override;
  shell::StateRegistry& state() override { return registry_; }
  const shell::AppContext& context() const override { return context_; }
  shell::Result<void> build_tray(shell::TrayIconOptions options) override;
  bool post_to_main_thread(std::function<void()> task) override { return queue_.post(std::move(task)); }
  bool on_main_thread() const override { return queue_.on_main_thread(); }

  // Inside the platform layer.
  shell::MainThreadQueue& queue() { return queue_; }
  shell::ListenerRegistry& listeners() { return listeners_; }
  shell::PageBridge& bridge() { return bridge_; }
  GtkWindowHost& window_host() { return *window_host_; }
  GtkPageBus& page_bus() { return *page_bus_; }
  GdkPixbuf* window_icon() const { return window_icon_; }
  void dispatch_window_event(const std::string& label, shell::WindowEvent& event);
  TrayIcon* find_tray(std::string_view id);

  template <class ServiceType>
  ServiceType* find_service() {
    for (auto& service : definition_.services) {
      if (auto* found = dynamic_cast<ServiceType*>(service.get())) return found;
    }
    return nullptr;
  }

 private:
  GtkApp(shell::AppDefinition definition, shell::AppContext context);
  [[noreturn]] void end_process(int code);
  void report_run_event(shell::RunEvent event);
  void report_main_thread_failure(const std::string& text);

  shell::AppDefinition definition_;
  shell::AppContext context_;
  shell::MainThreadQueue queue_;
  shell::StateRegistry registry_;
  shell::ListenerRegistry listeners_;
  shell::PageBridge bridge_;
  std::unique_ptr<GtkWindowHost> window_host_;
  std::unique_ptr<GtkPageBus> page_bus_;
  std::unique_ptr<GtkDesktopServices> desktop_services_;
  std::vector<std::unique_ptr<TrayIcon>> trays_;
  std::unique_ptr<DesktopColorScheme> color_scheme_;
  GdkPixbuf* window_icon_ = nullptr;
  GMainLoop* loop_ = nullptr;
  shell::RunEventCallback on_run_event_;
  bool exit_requested_ = false;
  int exit_code_ = 0;
  // Set once the setup hook has finished.
  std::atomic<bool> started_{false};
};

// Writes the text and a line break to the error output and ends the process
// at once, without static destructors: background threads may still run.
[[noreturn]] void exit_process_now(int code, std::string_view error_text = {});

}  // namespace zembo::platform
