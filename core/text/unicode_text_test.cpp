/*
 * Exercises trimming, UTF-8 checking and repair, and case mapping with small tables and single
 * calls. The inputs concentrate on the edges: multi-byte blanks, ill-formed bytes, an embedded
 * zero byte, and mappings that change the number of characters.
 */
#include "core/text/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zembo {
namespace {

TEST(TrimUnicodeWhitespace, TrimsEveryWhiteSpaceAndKeepsTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"  blink\t\n", "blink"},
      {"\xE3\x80\x80id\xC2\xA0", "id"},            // ideographic space, no-break space
      {"\xE2\x80\x83\xE2\x80\xA8", ""},            // em space, line separator
      {"\xC2\x85x\xE1\x9A\x80", "x"},              // next line, ogham space mark
      {"a b", "a b"},
      {"\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x"},    // zero-width space is not white space
      {"\xFF \xC3", "\xFF \xC3"},                   // broken bytes are kept
      {"", ""},
  };
  for (const auto& [input, trimmed] : cases) EXPECT_EQ(trim_unicode_whitespace(input), trimmed) << input;
}

TEST(Utf8Text, ChecksAndRepairsIllFormedBytes) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  // The number of replacements follows the maximal subparts. E2 82 is a valid beginning cut short
  // and yields one, while in ED A0 80 the A0 may not follow ED, so each of the three bytes yields
  // its own. The explicit length 10 keeps the text after the zero byte.
  const Case cases[] = {
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"", true, ""},
      {"a\xFF"
       "b",
       false,
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},             // overlong "/"
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"end\xE2\x82", false, "end\xEF\xBF\xBD"},                     // cut short: one maximal subpart
      {std::string("nul\0inside", 10), true, std::string("nul\0inside", 10)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.bytes;
  }
}

TEST(UnicodeCase, FullMappingsNotOnlyAscii) {
  EXPECT_EQ(unicode_lower("\u00c9COLE \u0130"), "\u00e9cole i\u0307");
  EXPECT_EQ(upper_case_first_character("\u00dfen"), "SSen");
  EXPECT_EQ(upper_case_first_character("\u00e9t\u00e9"), "\u00c9t\u00e9");
  EXPECT_EQ(upper_case_first_character(""), "");
  // With an ill-formed first byte there is no character to map, and the text comes back unchanged.
  EXPECT_EQ(upper_case_first_character("\xFFrest"), "\xFFrest");
}

}  // namespace
}  // namespace zembo
