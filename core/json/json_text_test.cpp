/*
 * Pins the exact text written for numbers, layout, escapes and key order. The values are built in
 * memory and compared with literal output, so a change in the dump settings or in the sorting
 * shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/json_text.h"

namespace zembo::json {
namespace {

TEST(JsonText, NumbersTakeTheirShortestExactForm) {
  // Whole doubles keep ".0" and so read back as floating point, while NaN and infinity have no
  // JSON form and become null.
  const std::pair<double, const char*> cases[] = {{7200.0, "7200.0"},
                                                  {0.1, "0.1"},
                                                  {1.0 / 3.0, "0.3333333333333333"},
                                                  {-0.5, "-0.5"},
                                                  {1e21, "1e+21"},
                                                  {std::nan(""), "null"},
                                                  {std::numeric_limits<double>::infinity(), "null"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(compact_text(JsonValue(value)), text);
  // Both integer extremes must print in full; a detour through double would round the unsigned
  // maximum.
  EXPECT_EQ(compact_text(JsonValue(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(compact_text(JsonValue(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
}

TEST(JsonText, PrettyLayoutAndCompactHaveNoStrayWhitespace) {
  OrderedJson value = OrderedJson::object();
  value["b"] = OrderedJson::array();
  value["a"] = OrderedJson::object();
  // This list becomes an array, because 1 is not a key and value pair; the inner object is spelled
  // out to leave no doubt about its type.
  value["list"] = {1, OrderedJson::object({{"x", true}})};
  EXPECT_EQ(pretty_text(value),
            "{\n  \"b\": [],\n  \"a\": {},\n  \"list\": [\n    1,\n    {\n      \"x\": true\n    }\n  ]\n}");
  EXPECT_EQ(compact_text(value), R"({"b":[],"a":{},"list":[1,{"x":true}]})");
  EXPECT_EQ(compact_text(to_sorted_value(value)), R"({"a":{},"b":[],"list":[1,{"x":true}]})");
}

TEST(JsonText, StringsEscapeOnlyWhatTheyMustAndNeverFail) {
  EXPECT_EQ(compact_text(JsonValue("q\"b\\n\n\x01 \xC3\xA9/")), "\"q\\\"b\\\\n\\n\\u0001 \xC3\xA9/\"");
  // Invalid UTF-8 is replaced rather than thrown.
  EXPECT_EQ(compact_text(JsonValue(std::string("a\xFF"
                                               "b"))),
            "\"a\xEF\xBF\xBD"
            "b\"");
}

TEST(JsonText, SortedValueOrdersKeysByBytes) {
  // Keys go in out of order on purpose. By first byte they sort as Z (5A), _ (5F), a (61) and the
  // accented letter (C3).
  OrderedJson value = OrderedJson::object();
  value["\xC3\xA9"] = 1;
  value["Z"] = 2;
  value["a"] = 3;
  value["_"] = 4;
  EXPECT_EQ(compact_text(to_sorted_value(value)), "{\"Z\":2,\"_\":4,\"a\":3,\"\xC3\xA9\":1}");
}

}  // namespace
}  // namespace zembo::json
