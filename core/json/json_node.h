#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json_value.h"

namespace zembo::json {

// The parsed form the record readers work on. Unlike a JsonValue it keeps
// object members in the order they came, repeated keys included, and records
// how a number was written, because the readers refuse "5.0" for an integer.
struct JsonMember;

struct JsonNode {
  enum class Kind { null, boolean, number, string, array, object };

  Kind kind = Kind::null;
  bool boolean = false;
  std::string string;  // text of a string node

  // Numbers: `integral` is true for a token without fraction or exponent.
  // An integral token that fits 64 bits sets `fits_64` and `unsigned_value`
  // (non-negative) or `signed_value` (negative). `number_text` keeps the token.
  bool integral = false;
  bool negative = false;
  bool fits_64 = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0.0;
  std::string number_text;

  std::vector<JsonNode> elements;
  std::vector<JsonMember> members;
};

struct JsonMember {
  std::string key;
  JsonNode value;
};

// Number nodes for integer tokens that fit 64 bits.
JsonNode integer_node(std::int64_t value);
JsonNode unsigned_node(std::uint64_t value);

// The same tree for an in-memory value (which cannot hold a repeated key).
JsonNode node_from_value(const JsonValue& value);

// How a refusal names what it met: "null", "boolean `true`", "integer `-1`",
// "floating point `5.0`", "string \"x\"", "sequence", "map".
std::string describe_unexpected(const JsonNode& node);

}  // namespace zembo::json
