/*
 * Builds the error texts shared by the codecs and holds the scalar readers that are not templates.
 * A reader checks the node's kind first, so another kind of value is a wrong_type error, while an
 * integer outside the target's range is an invalid_value error.
 */
#include "core/json/json_codec.h"

#include <cmath>

namespace zembo::json {

JsonError wrong_type(const JsonNode& found, std::string_view expected) {
  return {JsonErrorKind::wrong_type,
          "invalid type: " + describe_unexpected(found) + ", expected " + std::string(expected)};
}

JsonError invalid_value(const JsonNode& found, std::string_view expected) {
  return {JsonErrorKind::invalid_value,
          "invalid value: " + describe_unexpected(found) + ", expected " + std::string(expected)};
}

JsonError missing_field(std::string_view key) {
  return {JsonErrorKind::missing_field, "missing field `" + std::string(key) + "`"};
}

JsonError duplicate_field(std::string_view key) {
  return {JsonErrorKind::duplicate_field, "duplicate field `" + std::string(key) + "`"};
}

JsonError wrong_length(std::size_t found, std::string_view expected) {
  return {JsonErrorKind::wrong_length,
          "invalid length " + std::to_string(found) + ", expected " + std::string(expected)};
}

// Shares its kind with wrong_length, so callers that look only at the kind see too few and too
// many elements alike; only the text differs.
JsonError too_many_elements(std::size_t found, std::string_view expected) {
  return {JsonErrorKind::wrong_length, "invalid length " + std::to_string(found) +
                                           ", expected fewer elements in array (" + std::string(expected) + ")"};
}

ReadResult<bool> Codec<bool>::read(const JsonNode& node) {
  if (node.kind != JsonNode::Kind::boolean) return std::unexpected(wrong_type(node, "a boolean"));
  return node.boolean;
}

namespace detail {

// With max 255, the integers 300 and -1 are both invalid_value, while a number not marked integral
// is wrong_type, as a string would be.
ReadResult<std::uint64_t> read_unsigned(const JsonNode& node, std::uint64_t max, std::string_view expected) {
  if (node.kind != JsonNode::Kind::number || !node.integral) return std::unexpected(wrong_type(node, expected));
  if (node.negative || !node.fits_64 || node.unsigned_value > max) {
    return std::unexpected(invalid_value(node, expected));
  }
  return node.unsigned_value;
}

}  // namespace detail

ReadResult<std::int64_t> Codec<std::int64_t>::read(const JsonNode& node) {
  if (node.kind != JsonNode::Kind::number || !node.integral) return std::unexpected(wrong_type(node, "i64"));
  if (!node.fits_64) return std::unexpected(invalid_value(node, "i64"));
  if (node.negative) return node.signed_value;
  // 9223372036854775808 fits in 64 unsigned bits but is one above the int64_t maximum; without
  // this test the cast would turn it negative.
  if (node.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(invalid_value(node, "i64"));
  }
  return static_cast<std::int64_t>(node.unsigned_value);
}

ReadResult<double> Codec<double>::read(const JsonNode& node) {
  if (node.kind != JsonNode::Kind::number) return std::unexpected(wrong_type(node, "f64"));
  // Integers are accepted as doubles, and those beyond 2^53 may be rounded. One that does not fit
  // in 64 bits is not refused but taken from float_value.
  if (node.integral && node.fits_64) {
    return node.negative ? static_cast<double>(node.signed_value) : static_cast<double>(node.unsigned_value);
  }
  return node.float_value;
}

ReadResult<std::string> Codec<std::string>::read(const JsonNode& node) {
  if (node.kind != JsonNode::Kind::string) return std::unexpected(wrong_type(node, "a string"));
  return node.string;
}

}  // namespace zembo::json
