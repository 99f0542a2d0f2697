/*
 * Exercises the typed reader and writer with a small record, bare numbers and a map. Timer is tied
 * to its JSON form by a RecordSpec specialisation, which must sit at zembo::json scope and ahead
 * of the tests that use it, so the anonymous namespace closes and reopens around it. The tests
 * compare values, error kinds and exact message texts, so rewording a message in the codec breaks
 * them.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core/json/json_codec.h"

namespace zembo::json {
namespace {

struct Timer {
  double elapsed = 0;
  std::optional<std::int64_t> until;
  std::uint64_t quiet = 0;
  friend bool operator==(const Timer&, const Timer&) = default;
};

// Passed by address as the default for quiet, which lets [1,null] read as a Timer whose quiet is
// 0.
std::uint64_t zero() { return 0; }

}  // namespace

template <>
struct RecordSpec<Timer> {
  static constexpr std::string_view name = "Timer";
  static constexpr auto fields = std::tuple{
      field("elapsed", &Timer::elapsed),
      field("until", &Timer::until),
      field("quiet", &Timer::quiet, &zero),
  };
};

namespace {

TEST(JsonCodec, OptionalMembersMayBeMissingOrNullAndDefaultsFillIn) {
  for (const char* text : {R"({"elapsed":1})", R"({"elapsed":1,"until":null})", R"([1,null])", R"([1,null,0])"}) {
    const auto timer = from_json_text<Timer>(text);
    ASSERT_TRUE(timer.has_value()) << text << ": " << timer.error().message;
    EXPECT_EQ(*timer, (Timer{1.0, std::nullopt, 0})) << text;
  }
  // A missing key is fine for until, but a missing position is not: one element leaves until
  // without a slot, so the length is refused.
  EXPECT_EQ(from_json_text<Timer>("[1]").error().message, "invalid length 1, expected struct Timer with 3 elements");
  EXPECT_EQ(from_json_text<Timer>(R"({"until":5})").error().message, "missing field `elapsed`");
  EXPECT_EQ(to_compact_text(Timer{2.5, 7, 3}), R"({"elapsed":2.5,"until":7,"quiet":3})");
  // An empty optional is written as null rather than left out, and a whole double keeps its ".0".
  EXPECT_EQ(to_compact_text(Timer{2, std::nullopt, 0}), R"({"elapsed":2.0,"until":null,"quiet":0})");
}

TEST(JsonCodec, SignedAndFloatMembersReadTheirTokens) {
  EXPECT_EQ(*from_json_text<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  // One above the int64 maximum is still an integer token, hence invalid_value; 1.5 has the wrong
  // form altogether, hence wrong_type.
  EXPECT_EQ(from_json_text<std::int64_t>("9223372036854775808").error().kind, JsonErrorKind::invalid_value);
  EXPECT_EQ(from_json_text<std::int64_t>("1.5").error().kind, JsonErrorKind::wrong_type);
  EXPECT_EQ(*from_json_text<double>("7"), 7.0);
  EXPECT_EQ(*from_json_text<double>("-2.5e3"), -2500.0);
  EXPECT_EQ(from_json_text<double>("\"7\"").error().message, "invalid type: string \"7\", expected f64");
}

TEST(JsonCodec, MapKeepsTheLaterOfARepeatedKey) {
  const auto map = from_json_text<std::map<std::string, std::uint64_t>>(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(*map, (std::map<std::string, std::uint64_t>{{"a", 2}, {"b", 3}}));
  EXPECT_EQ(to_compact_text(*map), R"({"a":2,"b":3})");
}

TEST(JsonCodec, UnknownMembersMustStillBeWellFormed) {
  EXPECT_TRUE(from_json_text<Timer>(R"({"x":{"y":[1,{"z":null}]},"elapsed":1})").has_value());
  EXPECT_EQ(from_json_text<Timer>(R"({"x":{"y":[1,}]},"elapsed":1})").error().kind, JsonErrorKind::malformed);
}

}  // namespace
}  // namespace zembo::json
