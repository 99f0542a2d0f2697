#pragma once

#include <gtk/gtk.h>

#include <cstdint>

namespace zembo::platform::testing {

// The X window id behind a realized GTK window (0 when it has none), kept
// apart so tests need not include Xlib's macros.
std::uint32_t x_window_of(GtkWindow* window);

}  // namespace zembo::platform::testing
