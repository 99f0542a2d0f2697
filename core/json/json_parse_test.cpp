/*
 * Feeds literal texts to parse_json_text and checks the resulting tree, the kind and position of
 * refusals, and the nesting limit.
 */
#include <gtest/gtest.h>

#include "core/json/json_parse.h"

namespace zembo::json {
namespace {

TEST(JsonParse, KeepsMemberOrderRepeatsAndNumberTokens) {
  // The last number is 2^64, one above the largest uint64, so it is integral but does not fit 64
  // bits. 5.0 and 1e2 are whole values that still count as non-integral because of how they are
  // written.
  const auto node = parse_json_text(R"({"b":1,"a":-2,"b":5.0,"c":1e2,"d":18446744073709551616})");
  ASSERT_TRUE(node.has_value());
  ASSERT_EQ(node->members.size(), 5u);
  EXPECT_EQ(node->members[0].key, "b");
  EXPECT_EQ(node->members[2].key, "b");
  const JsonNode& minus_two = node->members[1].value;
  EXPECT_TRUE(minus_two.integral && minus_two.negative && minus_two.fits_64);
  EXPECT_EQ(minus_two.signed_value, -2);
  EXPECT_FALSE(node->members[2].value.integral);
  EXPECT_FALSE(node->members[3].value.integral);
  const JsonNode& huge = node->members[4].value;
  EXPECT_TRUE(huge.integral);
  EXPECT_FALSE(huge.fits_64);
}

TEST(JsonParse, RefusalsNameLineAndColumn) {
  struct Case {
    const char* text;
    JsonErrorKind kind;
    const char* where;
  };
  const Case cases[] = {
      {"{\"a\":1}\n  x", JsonErrorKind::trailing_characters, "line 2 column 3"},
      {"[1,\n2,\n", JsonErrorKind::early_end, "line 3"},
      {"", JsonErrorKind::early_end, "line 1"},
      {"{\"a\" 1}", JsonErrorKind::malformed, "line 1 column 6"},
      {"\xEF\xBB\xBF{}", JsonErrorKind::malformed, "line 1 column 1"},
  };
  for (const Case& c : cases) {
    const auto node = parse_json_text(c.text);
    ASSERT_FALSE(node.has_value()) << c.text;
    EXPECT_EQ(node.error().kind, c.kind) << node.error().message;
    EXPECT_NE(node.error().message.find(c.where), std::string::npos) << node.error().message;
  }
}

TEST(JsonParse, DepthIsBounded) {
  // Exactly 128 nested arrays must pass; wrapping them in one more pair of brackets makes 129 and
  // must fail.
  std::string nested(kMaxJsonDepth, '[');
  nested += std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(parse_json_text(nested).has_value());
  EXPECT_FALSE(parse_json_text("[" + nested + "]").has_value());
  EXPECT_FALSE(parse_json_text(std::string(1'000'000, '{')).has_value());
}

}  // namespace
}  // namespace zembo::json
