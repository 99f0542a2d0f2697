#pragma once

#include <string_view>

namespace zembo {

// Trims Unicode white space (the White_Space property: ASCII blanks, NEL,
// NBSP, the U+2000 spaces, line and paragraph separators, ideographic space,
// ...) from both ends of UTF-8 text. Bytes that are not valid UTF-8 are kept.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace zembo
