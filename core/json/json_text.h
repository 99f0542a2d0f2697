#pragma once

#include <string>

#include "core/json/json_value.h"

namespace zembo::json {

// Compact text: no whitespace anywhere. Pretty text: two spaces per level,
// `"key": value`, "[]" and "{}" for empty containers, no final line break.
// Floats take the shortest form that reads back exactly ("7200.0" for a whole
// value), non-finite floats become null, invalid UTF-8 is replaced. Writing
// never fails.
std::string compact_text(const OrderedJson& value);
std::string compact_text(const JsonValue& value);
std::string pretty_text(const OrderedJson& value);
std::string pretty_text(const JsonValue& value);

}  // namespace zembo::json
