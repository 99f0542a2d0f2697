#pragma once

#include <gdk/gdk.h>

#include <string>

namespace zembo::platform::testing {

// One pixel's colour; all -1 when it could not be read.
struct Rgb {
  int red = -1;
  int green = -1;
  int blue = -1;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "#203a32", or "#-1-1-1" for a colour that could not be read.
std::string text_of(const Rgb& colour);

// The pixel at (x, y) of the window as the X server holds it now, that is
// what is on the screen there when nothing covers the window.
Rgb pixel_of(GdkWindow* window, int x, int y);

// A colour as a page's getComputedStyle() writes it ("rgb(34, 38, 36)"), or
// as a custom property holds it ("#203a32").
Rgb css_colour(const std::string& text);

}  // namespace zembo::platform::testing
