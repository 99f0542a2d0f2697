#include "src/platform/gtk/gtk_app.h"

#include <EGL/egl.h>
#include <X11/Xlib.h>
#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "src/platform/gtk/added_environment.h"
#include "src/platform/gtk/desktop_color_scheme.h"
#include "src/platform/gtk/gtk_desktop_services.h"
#include "src/platform/gtk/gtk_page_bus.h"
#include "src/platform/gtk/gtk_window_host.h"
#include "src/platform/gtk/tray_icon.h"

namespace zembo::platform {
namespace {

gboolean drain_queue(gpointer data) {
  static_cast<shell::MainThreadQueue*>(data)->run_pending();
  return G_SOURCE_REMOVE;
}

// A logout or Ctrl+C is an exit request like any other, so the program's
// shutdown still runs.
gboolean on_exit_signal(gpointer data) {
  static_cast<GtkApp*>(data)->request_exit(0);
  return G_SOURCE_CONTINUE;
}

// The one application of this process, for the X I/O error handler, which
// carries no user data.
GtkApp* display_owner = nullptr;

// Xlib ends the process when this returns, so it returns only when no
// application is left to end it (its build failed).
int on_display_lost(Display*) {
  if (display_owner != nullptr) display_owner->display_lost();
  return 0;
}

// The web process draws the pages in software and this process only puts
// its frames on screen, yet the first EGL call here would map Mesa's driver
// and the LLVM library it links (about 15 MiB of relocated data per process)
// for nothing. While the toolkit starts, GTK's own GL is off and the GL
// vendor library is told of no driver, then loads its (empty) driver list at
// once; both variables are removed again before any web process starts, so
// the web process, which needs EGL, finds its driver. A user's own setting of
// either variable is left alone.
class NoGlInThisProcess {
 public:
  NoGlInThisProcess() {
    add_environment_variable("GDK_GL", "disable");
    // NOLINTNEXTLINE(concurrency-mt-unsafe): main thread, while Zembo starts and before its threads
    if (std::getenv("__EGL_VENDOR_LIBRARY_DIRS") == nullptr &&
        add_environment_variable("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null")) {
      (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
      remove_added_environment_variable("__EGL_VENDOR_LIBRARY_FILENAMES");
    }
  }
  ~NoGlInThisProcess() { remove_added_environment_variable("GDK_GL"); }
  NoGlInThisProcess(const NoGlInThisProcess&) = delete;
  NoGlInThisProcess& operator=(const NoGlInThisProcess&) = delete;
};

std::string no_display_text() {
  const char* display = std::getenv("DISPLAY");  // NOLINT(concurrency-mt-unsafe): main thread, while Zembo starts
  if (display == nullptr || display[0] == '\0') return "cannot open display: DISPLAY is not set";
  return std::string("cannot open display: ") + display;
}

std::string display_lost_during_start_text() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): only read; the environment is written before the toolkit starts
  const char* display = std::getenv("DISPLAY");
  return std::string("lost the display during start-up: ") + (display != nullptr ? display : "");
}

}  // namespace

[[noreturn]] void exit_process_now(int code, std::string_view error_text) {
  if (!error_text.empty()) {
    // Nothing is left to tell if stderr fails too.
    (void)std::fwrite(error_text.data(), 1, error_text.size(), stderr);
    (void)std::fputc('\n', stderr);
  }
  (void)std::fflush(stdout);
  (void)std::fflush(stderr);
  ::_exit(code);
}

GtkApp::GtkApp(shell::AppDefinition definition, shell::AppContext context)
    : definition_(std::move(definition)),
      context_(std::move(context)),
      queue_([this] { g_idle_add_full(G_PRIORITY_DEFAULT, drain_queue, &queue_, nullptr); },
             [this](const std::string& text) { report_main_thread_failure(text); }),
      bridge_(context_.permissions, listeners_, definition_.page_command_handler) {}

GtkApp::~GtkApp() {
  // A build that failed after a service started ends here. The services go
  // first, while everything they post to still exists: the single-instance
  // guard's thread posts to the main-thread queue until the guard is gone.
  definition_.services.clear();
  if (display_owner == this) display_owner = nullptr;
  if (window_icon_ != nullptr) g_object_unref(window_icon_);
  if (loop_ != nullptr) g_main_loop_unref(loop_);
}

shell::Result<std::unique_ptr<GtkApp>> GtkApp::build(shell::AppDefinition definition, shell::AppContext context) {
  // X11 only: the probes and window placement rely on it.
  gdk_set_allowed_backends("x11");
  // What follows is set for WebKit's processes only; the programs Zembo
  // starts get the environment it was given.
  // The pages are drawn without hardware acceleration, so the GPU buffer
  // sharing path only costs memory in this process; a user's own setting wins.
  add_environment_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // WebKit's watch on the system's free memory polls several files a second
  // for the life of the process; three small pages have nothing to give back
  // when memory runs short that the web process's own limit does not already
  // make it give back.
  add_environment_variable("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1");
  // WebKit's own allocator returns free memory from a thread that wakes
  // every 100 ms and sleeps for good only after 10 s without allocation, so
  // the once-a-second page events kept it awake in every WebKit process:
  // most of their CPU at rest. The system allocator has no such thread.
  add_environment_variable("Malloc", "1");
  // The pages' script runs in JavaScriptCore's interpreter. Each tier of its
  // compiler kept its code and its threads' heaps in the web process, a few
  // MiB more each time a break first took a path through a page (measured:
  // steps at the first posture and walk breaks, growing through a day); the
  // interpreter holds still, lower, and the pages do too little to feel it.
  add_environment_variable("JSC_useJIT", "0");
  {
    NoGlInThisProcess no_gl;
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(no_display_text());
  }

  std::unique_ptr<GtkApp> app(new GtkApp(std::move(definition), std::move(context)));
  app->queue_.bind_to_current_thread();
  // Without this the toolkit ends the process with code 1 when the display
  // goes away (a logout closing it before any signal), and the program's
  // shutdown never runs.
  display_owner = app.get();
  XSetIOErrorHandler(on_display_lost);
  app->loop_ = g_main_loop_new(nullptr, FALSE);
  // Before any page exists, so each page starts in the desktop's scheme.
  app->color_scheme_ = DesktopColorScheme::follow();

  const config::WindowIcon& icon = app->context_.config.default_window_icon;
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  app->window_icon_ =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  g_bytes_unref(pixels);

  app->window_host_ = std::make_unique<GtkWindowHost>(*app);
  app->page_bus_ = std::make_unique<GtkPageBus>(*app);
  app->desktop_services_ = std::make_unique<GtkDesktopServices>(*app);

  shell::ServiceContext service_context{*app, [queue = &app->queue_](std::function<void()> task) {
                                          queue->post(std::move(task));
                                        }};
  for (auto& service : app->definition_.services) {
    auto setup = service->setup(service_context);
    if (!setup) return std::unexpected(setup.error());
    if (setup->end_process) exit_process_now(setup->exit_code);
  }
  return app;
}

shell::WindowHost& GtkApp::windows() { return *window_host_; }
shell::PageBus& GtkApp::pages() { return *page_bus_; }
shell::DesktopServices& GtkApp::desktop() { return *desktop_services_; }

shell::Result<void> GtkApp::build_tray(shell::TrayIconOptions options) {
  return queue_.query<void>([this, options = std::move(options)]() mutable -> shell::Result<void> {
    if (find_tray(options.id) != nullptr) return std::unexpected("a tray icon " + options.id + " already exists");
    auto tray = TrayIcon::build(*this, std::move(options));
    if (!tray) return std::unexpected(tray.error());
    trays_.push_back(std::move(*tray));
    return {};
  });
}

TrayIcon* GtkApp::find_tray(std::string_view id) {
  for (auto& tray : trays_) {
    if (tray->id() == id) return tray.get();
  }
  return nullptr;
}

void GtkApp::dispatch_window_event(const std::string& label, shell::WindowEvent& event) {
  if (definition_.window_event_handler) definition_.window_event_handler(*this, label, event);
}

void GtkApp::report_run_event(shell::RunEvent event) {
  if (on_run_event_) on_run_event_(*this, event);
}

void GtkApp::report_main_thread_failure(const std::string& text) {
  if (definition_.main_thread_failure_handler) {
    definition_.main_thread_failure_handler(*this, text);
  } else {
    (void)std::fprintf(stderr, "a main-thread task failed: %s\n", text.c_str());
  }
}

void GtkApp::request_exit(int code) {
  if (!queue_.on_main_thread()) {
    queue_.post([this, code] { request_exit(code); });
    return;
  }
  if (exit_requested_) return;
  exit_requested_ = true;
  exit_code_ = code;
  for (auto& service : definition_.services) service->exit_requested();
  report_run_event({shell::RunEvent::Kind::exit_requested, code});
  if (g_main_loop_is_running(loop_)) g_main_loop_quit(loop_);
}

shell::Result<void> GtkApp::start(shell::RunEventCallback on_run_event) {
  on_run_event_ = std::move(on_run_event);
  g_unix_signal_add(SIGTERM, on_exit_signal, this);
  g_unix_signal_add(SIGINT, on_exit_signal, this);
  g_unix_signal_add(SIGHUP, on_exit_signal, this);

  for (const config::WindowDeclaration& declaration : context_.config.windows) {
    if (!declaration.created_at_start) continue;
    if (auto built = window_host_->build_window(shell::window_options_from(declaration)); !built) return built;
  }
  report_run_event({shell::RunEvent::Kind::ready, 0});
  if (definition_.setup_hook) {
    if (auto set_up = definition_.setup_hook(*this); !set_up) return set_up;
  }
  started_ = true;
  return {};
}

void GtkApp::run(shell::RunEventCallback on_run_event) {
  if (auto started = start(std::move(on_run_event)); !started) exit_process_now(101, started.error());
  if (!exit_requested_) g_main_loop_run(loop_);

  // No caller may wait for the main thread from here on.
  queue_.stop();
  report_run_event({shell::RunEvent::Kind::exit, exit_code_});
  end_process(exit_code_);
}

void GtkApp::display_lost() {
  // Before the setup hook has finished this is a start that failed: it ends
  // like any other failed start, without the shutdown of a running program.
  if (!started_) exit_process_now(101, display_lost_during_start_text());
  // Nothing may wait for the main thread any more: it never returns to the loop.
  queue_.stop();
  const bool request_reported = exit_requested_;
  if (!exit_requested_) {
    exit_requested_ = true;
    exit_code_ = 0;
    for (auto& service : definition_.services) service->exit_requested();
  }
  // The main thread may have been stopped while holding a lock the shutdown
  // needs, so the exit events run on a thread of their own and get a bounded
  // time; after it the process ends whatever they reached.
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();
  std::thread([this, finished, request_reported, code = exit_code_] {
    if (!request_reported) report_run_event({shell::RunEvent::Kind::exit_requested, code});
    report_run_event({shell::RunEvent::Kind::exit, code});
    finished->set_value();
  }).detach();
  done.wait_for(display_lost_shutdown_limit);
  end_process(exit_code_);
}

void GtkApp::end_process(int code) { exit_process_now(code); }

}  // namespace zembo::platform
