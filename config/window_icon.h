#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zembo::config {

inline constexpr int window_icon_size = 32;

// The brand mark as 32 x 32 straight (not premultiplied) RGBA, rows top to bottom.
struct WindowIcon {
  int width = window_icon_size;
  int height = window_icon_size;
  std::array<std::uint8_t, window_icon_size * window_icon_size * 4> rgba{};
};

// Draws the mark: a dark rounded square, a pale almond eye, a dark iris ring,
// a mint pupil with a highlight and a coral dot near the upper right corner.
WindowIcon draw_window_icon();

// The same mark drawn at `size` x `size` pixels (straight RGBA, rows top to
// bottom), for the package's icons: drawn at each size rather than scaled up.
std::vector<std::uint8_t> draw_brand_mark(int size);

}  // namespace zembo::config
