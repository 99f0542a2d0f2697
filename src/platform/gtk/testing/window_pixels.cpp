/*
 * Brings a window's pixel and a page's CSS colour text to the same integer triple, so that a test
 * can compare the two directly or print them.
 */
#include "src/platform/gtk/testing/window_pixels.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>

namespace zembo::platform::testing {

std::string text_of(const Rgb& colour) {
  char text[24];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

Rgb pixel_of(GdkWindow* window, int x, int y) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, x, y, 1, 1);
  if (shot == nullptr) return {};
  const guchar* bytes = gdk_pixbuf_read_pixels(shot);
  const Rgb colour{bytes[0], bytes[1], bytes[2]};
  g_object_unref(shot);
  return colour;
}

Rgb css_colour(const std::string& text) {
  Rgb colour;
  if (std::sscanf(text.c_str(), "rgb(%d, %d, %d)", &colour.red, &colour.green, &colour.blue) == 3) return colour;
  // The first scan may have filled part of `colour`, so the hex form goes into fresh values:
  // "#203a32" gives 32, 58, 50.
  unsigned red = 0;
  unsigned green = 0;
  unsigned blue = 0;
  if (std::sscanf(text.c_str(), " #%2x%2x%2x", &red, &green, &blue) != 3) return {};
  return Rgb{static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue)};
}

}  // namespace zembo::platform::testing
