#include "config/window_icon.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zembo::config {
namespace {

struct Pixel {
  int r, g, b, a;
};

Pixel pixel_at(const WindowIcon& icon, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * 32 + x) * 4;
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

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
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // The middle of each 32-grid cell, where the small icon is not an edge.
        const Pixel want = pixel_at(small, x, y);
        if (want.a != 0 && want.a != 255) continue;
        const std::size_t at = (static_cast<std::size_t>(y * scale + scale / 2) * size + x * scale + scale / 2) * 4;
        EXPECT_EQ(rgba[at + 3] == 0, want.a == 0) << x << "," << y;
      }
    }
    if (size == 32) {
      EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), small.rgba.begin()));
    }
  }
}

}  // namespace
}  // namespace zembo::config
