#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/time/wall_clock.h"
#include "src/app/tray_menu.h"
#include "src/probes/desktop_probe.h"
#include "src/shell/app_handle.h"

namespace zembo::app {

// What the start-up sequence reaches beyond storage and the two engines, so
// the whole sequence can run against fakes. Every member is required.
struct SetupPorts {
  // The clock of storage, the scheduler, the activity engine and the shell.
  std::shared_ptr<const WallClock> clock;
  // Opens the desktop probes (idle time, foreground, lock, focus); their
  // foreground monitor is the thread of the sequence's eleventh step.
  std::function<shell::Result<std::shared_ptr<platform::DesktopProbe>>()> open_desktop_probe;
  // Starts the engine loop thread over the probe; fails with the thread's text.
  std::function<shell::Result<void>(shell::AppHandle&, std::shared_ptr<platform::DesktopProbe>)> start_engine_loop;
  TrayIconHandler on_tray_icon;
  TrayMenuHandler on_tray_menu;
};

// The start-up sequence, in this order: storage, activity database, prune,
// activity engine, scheduler, the start journaled and logged, the shared
// state registered, tray, start at sign-in, foreground monitor, engine loop,
// first window. The first failure ends it with the text that stops start-up;
// nothing after it runs.
shell::Result<void> set_up_zembo(shell::AppHandle& app, std::span<const std::string> arguments,
                                 const SetupPorts& ports);

}  // namespace zembo::app
