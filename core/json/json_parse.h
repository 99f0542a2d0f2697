#pragma once

#include <expected>
#include <string_view>

#include "core/json/json_error.h"
#include "core/json/json_node.h"

namespace zembo::json {

// Strict text reader: exactly one JSON value with optional surrounding
// whitespace; a leading byte-order mark, trailing characters, malformed text
// and an early end are refused with line and column. Nesting deeper than
// `kMaxJsonDepth` is refused so hostile input cannot exhaust the stack.
inline constexpr int kMaxJsonDepth = 128;

std::expected<JsonNode, JsonError> parse_json_text(std::string_view text);

}  // namespace zembo::json
