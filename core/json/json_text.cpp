/*
 * Writes both JSON value types through one template and converts an insertion-ordered tree into a
 * key-sorted one.
 */
#include "core/json/json_text.h"

namespace zembo::json {
namespace {

template <class Json>
std::string dump(const Json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace

// An indent of -1 selects the single-line form.
std::string compact_text(const OrderedJson& value) { return dump(value, -1); }
std::string compact_text(const JsonValue& value) { return dump(value, -1); }
std::string pretty_text(const OrderedJson& value) { return dump(value, 2); }
std::string pretty_text(const JsonValue& value) { return dump(value, 2); }

JsonValue to_sorted_value(const OrderedJson& ordered) {
  switch (ordered.type()) {
    case OrderedJson::value_t::object: {
      JsonValue out = JsonValue::object();
      // JsonValue objects sort by key, so insertion order is lost here; the recursion does the
      // same at every depth, while arrays keep their order.
      for (const auto& [key, member] : ordered.items()) out[key] = to_sorted_value(member);
      return out;
    }
    case OrderedJson::value_t::array: {
      JsonValue out = JsonValue::array();
      for (const auto& element : ordered) out.push_back(to_sorted_value(element));
      return out;
    }
    case OrderedJson::value_t::string: return ordered.get<std::string>();
    case OrderedJson::value_t::boolean: return ordered.get<bool>();
    // Unsigned and signed integers are copied separately, so values above the int64 maximum keep
    // their exact value.
    case OrderedJson::value_t::number_unsigned: return ordered.get<std::uint64_t>();
    case OrderedJson::value_t::number_integer: return ordered.get<std::int64_t>();
    case OrderedJson::value_t::number_float: return ordered.get<double>();
    default: return nullptr;
  }
}

}  // namespace zembo::json
