/*
 * Builds number nodes, converts in-memory values to node trees and words what a refusal met.
 * node_from_value recurses through arrays and objects and sends integers to the same two builders
 * the text parser uses, so an integer gets the same flags from either source.
 */
#include "core/json/json_node.h"

namespace zembo::json {

JsonNode integer_node(std::int64_t value) {
  // Non-negative values take the unsigned form, so 5 has one representation whichever integer type
  // it came from: unsigned_value 5, negative false, signed_value left at 0.
  if (value >= 0) return unsigned_node(static_cast<std::uint64_t>(value));
  JsonNode node;
  node.kind = JsonNode::Kind::number;
  node.integral = node.fits_64 = node.negative = true;
  node.signed_value = value;
  node.float_value = static_cast<double>(value);
  node.number_text = std::to_string(value);
  return node;
}

JsonNode unsigned_node(std::uint64_t value) {
  JsonNode node;
  node.kind = JsonNode::Kind::number;
  node.integral = node.fits_64 = true;
  node.unsigned_value = value;
  node.float_value = static_cast<double>(value);
  node.number_text = std::to_string(value);
  return node;
}

JsonNode node_from_value(const JsonValue& value) {
  JsonNode node;
  switch (value.type()) {
    case JsonValue::value_t::null:
    // A discarded value becomes a null node, since the kind starts as null.
    case JsonValue::value_t::discarded: break;
    case JsonValue::value_t::boolean:
      node.kind = JsonNode::Kind::boolean;
      node.boolean = value.get<bool>();
      break;
    case JsonValue::value_t::number_unsigned: return unsigned_node(value.get<std::uint64_t>());
    case JsonValue::value_t::number_integer: return integer_node(value.get<std::int64_t>());
    case JsonValue::value_t::number_float:
      node.kind = JsonNode::Kind::number;
      node.float_value = value.get<double>();
      // The dumped text stands in for a source token, so 5.0 is later described as "5.0"; integral
      // stays false even for whole values.
      node.number_text = value.dump();
      break;
    case JsonValue::value_t::string:
      node.kind = JsonNode::Kind::string;
      node.string = value.get<std::string>();
      break;
    case JsonValue::value_t::array:
      node.kind = JsonNode::Kind::array;
      for (const auto& element : value) node.elements.push_back(node_from_value(element));
      break;
    case JsonValue::value_t::object:
      node.kind = JsonNode::Kind::object;
      // Members come out in ascending key order here, because that is how a JsonValue stores them.
      for (const auto& [key, member] : value.items()) node.members.push_back(JsonMember{key, node_from_value(member)});
      break;
    // The bytes are dropped: a binary value turns into an array without elements.
    case JsonValue::value_t::binary: node.kind = JsonNode::Kind::array; break;
  }
  return node;
}

std::string describe_unexpected(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::null: return "null";
    case JsonNode::Kind::boolean: return node.boolean ? "boolean `true`" : "boolean `false`";
    // Quoting number_text rather than a numeric field keeps integers beyond 64 bits exact in the
    // message.
    case JsonNode::Kind::number: return (node.integral ? "integer `" : "floating point `") + node.number_text + "`";
    case JsonNode::Kind::string: return "string \"" + node.string + "\"";
    case JsonNode::Kind::array: return "sequence";
    case JsonNode::Kind::object: return "map";
  }
  return "value";
}

}  // namespace zembo::json
