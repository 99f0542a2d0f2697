/*
 * Looks up the X id behind a GTK window, answering 0 before it is realized or when GDK runs on
 * another backend.
 */
#include "src/platform/gtk/testing/gtk_x_window.h"

#include <gdk/gdkx.h>

namespace zembo::platform::testing {

std::uint32_t x_window_of(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return 0;
  return static_cast<std::uint32_t>(gdk_x11_window_get_xid(gdk_window));
}

}  // namespace zembo::platform::testing
