#pragma once

#include "src/platform/x11/x11_connection.h"
#include "src/probes/window_id.h"

namespace zembo::platform::x11 {

// The window the window manager names in _NET_ACTIVE_WINDOW; 0 when none.
WindowId read_active_window(X11Connection& connection);

// The process of the client that made `window`, from X-Resource client ids,
// else from the window's _NET_WM_PID; 0 when neither tells or the window is
// gone.
ProcessId window_process_id(X11Connection& connection, WindowId window);

}  // namespace zembo::platform::x11
