/*
 * Draws an eye-shaped mark in pure arithmetic on a canvas of 32 by 32 units and turns it into RGBA
 * bytes. For one point, paint_at decides the colour from a few shape tests; draw_brand_mark
 * samples it many times per pixel and averages the answers. draw_window_icon runs the same drawing
 * at the fixed icon size and copies the bytes into the struct's array.
 */
#include "config/window_icon.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zembo::config {
namespace {

struct Colour {
  double r, g, b;
};

constexpr Colour dark{0x20, 0x23, 0x22};
constexpr Colour pale{0xf4, 0xec, 0xdc};
constexpr Colour mint{0x2f, 0xb9, 0x91};
constexpr Colour coral{0xe9, 0x6e, 0x61};
constexpr Colour highlight{0xf8, 0xfb, 0xf9};

constexpr double centre = 16.0;

// Measures how far the point lies beyond the inner square from 7 to 25 on each axis, which is zero
// along the straight sides. Near a corner both distances count: (3, 3) gives 16 + 16 = 32, within
// 49, while (1, 1) gives 36 + 36 = 72 and is outside.
bool in_rounded_square(double x, double y) {
  constexpr double radius = 7.0;
  const double dx = std::max({radius - x, 0.0, x - (32.0 - radius)});
  const double dy = std::max({radius - y, 0.0, y - (32.0 - radius)});
  return dx * dx + dy * dy <= radius * radius;
}

bool in_circle(double x, double y, double cx, double cy, double radius) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// An almond is the lens where two equal discs overlap, one centred above the
// eye and one below it; half_width and half_height fix the two discs.
bool in_almond(double x, double y, double half_width, double half_height) {
  // For 11.5 and 6.8 the sum is 19.45, the radius 13.12 and the offset 6.32, so the lens ends
  // 13.12 - 6.32 = 6.8 above and below the centre.
  const double sum = half_width * half_width / half_height;  // radius + offset
  const double radius = (sum + half_height) / 2.0;
  const double offset = sum - radius;
  return in_circle(x, y, centre, centre - offset, radius) && in_circle(x, y, centre, centre + offset, radius);
}

// The topmost paint at one point of the 32-unit canvas, nothing outside the square.
std::optional<Colour> paint_at(double x, double y) {
  // The first match wins, so the tests run from the top paint down: the highlight must precede the
  // pupil it lies in, and the pupil the larger dark ring.
  if (in_circle(x, y, 25.2, 6.8, 2.3)) return coral;
  if (!in_rounded_square(x, y)) return std::nullopt;
  if (in_circle(x, y, 17.4, 14.6, 1.1)) return highlight;
  if (in_circle(x, y, centre, centre, 3.4)) return mint;
  if (in_circle(x, y, centre, centre, 5.0)) return dark;
  if (in_almond(x, y, 11.5, 6.8)) return pale;
  return dark;
}

}  // namespace

std::vector<std::uint8_t> draw_brand_mark(int size) {
  // Each pixel averages a 4 x 4 grid of samples so the curves are smooth.
  constexpr int grid = 4;
  // Canvas units per pixel: 1 at size 32, 0.125 at size 256, so a larger image samples the same
  // shapes more finely.
  const double units_per_pixel = 32.0 / size;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      double r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < grid; ++sy) {
        for (int sx = 0; sx < grid; ++sx) {
          const double x = (column + (sx + 0.5) / grid) * units_per_pixel;
          const double y = (row + (sy + 0.5) / grid) * units_per_pixel;
          if (auto colour = paint_at(x, y)) {
            r += colour->r;
            g += colour->g;
            b += colour->b;
            covered += 1;
          }
        }
      }
      const std::size_t at = (static_cast<std::size_t>(row) * size + column) * 4;
      // Colours are averaged over the covered samples alone, which keeps the alpha straight. With
      // 4 of 16 samples covered, the colour stays at full strength and alpha becomes 64. An
      // uncovered pixel keeps its zeros and avoids a division by zero.
      if (covered > 0) {
        rgba[at + 0] = static_cast<std::uint8_t>(std::lround(r / covered));
        rgba[at + 1] = static_cast<std::uint8_t>(std::lround(g / covered));
        rgba[at + 2] = static_cast<std::uint8_t>(std::lround(b / covered));
      }
      rgba[at + 3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (grid * grid)));
    }
  }
  return rgba;
}

WindowIcon draw_window_icon() {
  WindowIcon icon;
  const std::vector<std::uint8_t> rgba = draw_brand_mark(window_icon_size);
  // std::copy checks no bounds; it fits because both sides hold 32 * 32 * 4 = 4096 bytes.
  std::copy(rgba.begin(), rgba.end(), icon.rgba.begin());
  return icon;
}

}  // namespace zembo::config
