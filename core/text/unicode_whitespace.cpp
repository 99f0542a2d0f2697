/*
 * Trims white space from both ends of UTF-8 text with a small decoder and a fixed list of code
 * points. The front is trimmed first, and the backward pass never goes past it. The result is a
 * view into the caller's text, so it must not outlive those bytes.
 */
#include "core/text/unicode_whitespace.h"

#include <cstdint>
#include <optional>

namespace zembo {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// `i` must be less than `text.size()`, since the first byte is read unchecked.
std::optional<Decoded> decode_at(std::string_view text, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t length = (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return std::nullopt;
  // The mask keeps the lead byte's payload. For E3 80 80 it is 0x0F, leaving 3, and two shifts by
  // six bits give 0x3000.
  char32_t c = b0 & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  return Decoded{c, length};
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto d = decode_at(text, start);
    if (!d || !is_white_space(d->code_point)) break;
    start += d->length;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Step back to the first byte of the last character.
    std::size_t first = end - 1;
    while (first > start && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80 && end - first < 4) --first;
    const auto d = decode_at(text, first);
    // The character must end exactly at `end`. In "x", space, 0x80 the step back lands on the
    // space, whose length of 1 falls short, so the stray byte stays.
    if (!d || first + d->length != end || !is_white_space(d->code_point)) break;
    end = first;
  }
  return text.substr(start, end - start);
}

}  // namespace zembo
