#pragma once

// The Unicode helpers of the whole program, on ICU: white space, UTF-8
// checks and repairs, and case mappings.

#include <string>
#include <string_view>

namespace zembo {

// Trims Unicode white space (the White_Space property: ASCII blanks, NEL,
// NBSP, the U+2000 spaces, line and paragraph separators, ideographic space,
// ...) from both ends of UTF-8 text. Bytes that are not valid UTF-8 end the
// trimming and are kept.
std::string_view trim_unicode_whitespace(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `bytes` as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Full Unicode lower-casing (language-neutral rules).
std::string unicode_lower(std::string_view text);

// `text` with its first character replaced by its full upper-case mapping,
// which may be several characters ("ß" becomes "SS"); the rest unchanged.
std::string upper_case_first_character(std::string_view text);

}  // namespace zembo
