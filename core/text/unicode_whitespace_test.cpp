#include <gtest/gtest.h>

#include "core/text/unicode_whitespace.h"

namespace zembo {
namespace {

TEST(TrimUnicodeWhitespace, TrimsEveryWhiteSpaceAndKeepsTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"  blink\t\n", "blink"},
      {"\xE3\x80\x80id\xC2\xA0", "id"},            // ideographic space, no-break space
      {"\xE2\x80\x83\xE2\x80\xA8", ""},            // em space, line separator
      {"a b", "a b"},
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},    // zero-width space is not white space
      {"\xFF \xC3", "\xFF \xC3"},                   // broken bytes are kept
      {"", ""},
  };
  for (const auto& [input, trimmed] : cases) EXPECT_EQ(trim_unicode_whitespace(input), trimmed) << input;
}

}  // namespace
}  // namespace zembo
