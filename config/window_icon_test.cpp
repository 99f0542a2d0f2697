#include "config/window_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <vector>

namespace zembo::config {
namespace {

struct Pixel {
  int r, g, b, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "rgba(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
  }
};

Pixel pixel_of(const std::uint8_t* rgba, int size, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * size + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

Pixel pixel_at(const WindowIcon& icon, int x, int y) { return pixel_of(icon.rgba.data(), icon.width, x, y); }

// The mark's paints, as drawn where one of them covers a whole pixel.
constexpr Pixel paints[] = {
    {0x20, 0x23, 0x22, 255},  // dark square and iris ring
    {0xf4, 0xec, 0xdc, 255},  // pale eye
    {0x2f, 0xb9, 0x91, 255},  // mint pupil
    {0xf8, 0xfb, 0xf9, 255},  // highlight
    {0xe9, 0x6e, 0x61, 255},  // coral dot
    {0, 0, 0, 0},             // nothing
};

TEST(WindowIcon, IsThirtyTwoSquareRgba) {
  const WindowIcon icon = draw_window_icon();
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  EXPECT_EQ(icon.rgba.size(), 4096u);
}

TEST(WindowIcon, DrawsTheMarkOnTransparentCorners) {
  const WindowIcon icon = draw_window_icon();
  for (auto [x, y] : {std::pair{0, 0}, {31, 31}, {0, 31}}) {
    EXPECT_EQ(pixel_at(icon, x, y).a, 0) << x << "," << y;
  }
  const Pixel pupil = pixel_at(icon, 15, 16);
  EXPECT_EQ(pupil.a, 255);
  EXPECT_EQ(pupil.g, 0xb9);  // mint
  const Pixel square = pixel_at(icon, 3, 28);
  EXPECT_EQ(square.r, 0x20);
  EXPECT_EQ(square.a, 255);
  const Pixel eye = pixel_at(icon, 9, 16);  // pale almond left of the iris
  EXPECT_GT(eye.r, 0xe0);
  const Pixel dot = pixel_at(icon, 25, 6);
  EXPECT_EQ(dot.r, 0xe9);  // coral
}

// The package's icons are the same mark drawn larger: the same paint at the
// same places of the canvas, with as fine an edge as at 32 pixels.
TEST(WindowIcon, LargerMarksKeepTheShape) {
  const WindowIcon small = draw_window_icon();
  for (int size : {32, 128, 256}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> rgba = draw_brand_mark(size);
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(size) * size * 4);
    const int scale = size / 32;
    std::vector<Pixel> seen;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Cells that one paint covers whole at 32 pixels: no edge, no blend of two paints.
        const Pixel want = pixel_at(small, x, y);
        if (std::find(std::begin(paints), std::end(paints), want) == std::end(paints)) continue;
        if (std::find(seen.begin(), seen.end(), want) == seen.end()) seen.push_back(want);
        EXPECT_EQ(pixel_of(rgba.data(), size, x * scale + scale / 2, y * scale + scale / 2), want) << x << "," << y;
      }
    }
    EXPECT_EQ(seen.size(), std::size(paints)) << "a paint covers no whole pixel at 32";

    // Across the square's rounded corner, on a row where its edge runs
    // steeply, the paint comes in within two pixels at every size, as it
    // does when drawn at that size; a mark scaled up from 32 pixels would
    // spread the edge over `scale` times as many.
    const int row = static_cast<int>(3.5 * size / 32);
    int blended = 0;
    for (int x = 0; x < 4 * scale; ++x) {
      const int alpha = pixel_of(rgba.data(), size, x, row).a;
      blended += alpha != 0 && alpha != 255 ? 1 : 0;
    }
    EXPECT_GE(blended, 1) << "an edge without anti-aliasing";
    EXPECT_LE(blended, 2);
  }
}

}  // namespace
}  // namespace zembo::config
