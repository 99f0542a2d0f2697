#pragma once

#include <functional>

#include "src/shell/app_context.h"
#include "src/shell/desktop_services.h"
#include "src/shell/page_bus.h"
#include "src/shell/state_registry.h"
#include "src/shell/tray.h"
#include "src/shell/window_host.h"

namespace zembo::shell {

// The running application as handlers and threads see it. It lives until the
// process ends, so threads may keep a reference to it.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual WindowHost& windows() = 0;
  virtual PageBus& pages() = 0;
  virtual DesktopServices& desktop() = 0;
  virtual StateRegistry& state() = 0;
  virtual const AppContext& context() const = 0;

  // Builds and registers a tray icon; the shell keeps it for the process's life.
  virtual Result<void> build_tray(TrayIconOptions options) = 0;

  // Queues `task` to run on the main thread after everything queued before
  // it; never waits and never runs the task at once, from any thread. False,
  // and the task is dropped, once the event loop is stopping.
  virtual bool post_to_main_thread(std::function<void()> task) = 0;
  // True on the thread that runs the event loop.
  virtual bool on_main_thread() const = 0;
};

}  // namespace zembo::shell
