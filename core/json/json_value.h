#pragma once

#include <nlohmann/json.hpp>

namespace zembo::json {

// A JSON value built in memory: objects keep their keys in ascending byte
// order, which is the order journal payloads and maps are written in.
using JsonValue = nlohmann::json;

// A JSON tree whose objects keep insertion order: records are written through
// it so their members come out in declaration order.
using OrderedJson = nlohmann::ordered_json;

JsonValue to_sorted_value(const OrderedJson& ordered);

}  // namespace zembo::json
