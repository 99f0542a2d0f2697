#pragma once

#include <optional>
#include <string_view>

#include "core/json/json_codec.h"

namespace zembo {

// How a stretch of time counts. The texts are the same in JSON, in the
// database and in rules.
enum class ActivityCategory { productive, neutral, distraction, break_ };

std::string_view category_text(ActivityCategory category);

// Exact, case-sensitive match on the four texts; anything else is none.
std::optional<ActivityCategory> parse_activity_category(std::string_view text);

}  // namespace zembo

namespace zembo::json {

// Written as its text. Read from the text, or from an object whose one key is
// the text and whose value is null ({"break": null}).
template <>
struct Codec<ActivityCategory> {
  static OrderedJson write(ActivityCategory value) { return std::string(category_text(value)); }
  static ReadResult<ActivityCategory> read(const JsonNode& node);
};

}  // namespace zembo::json
