#pragma once

#include <string>
#include <string_view>

namespace zembo::platform {

// `bytes` as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `text` without the Unicode white space at either end.
std::string_view trim_unicode_white_space(std::string_view text);

// `text` with its first character replaced by its full upper-case mapping,
// which may be several characters ("ß" becomes "SS"); the rest unchanged.
std::string upper_case_first_character(std::string_view text);

}  // namespace zembo::platform
