#pragma once

#include <optional>
#include <string_view>

#include "core/json/json_codec.h"

namespace zembo {

// What a tracked source is; the texts are also the database's kind columns.
enum class ActivitySourceKind { application, browser, system };

std::string_view source_kind_text(ActivitySourceKind kind);

// Exact match on the three texts, for reading kind columns back.
std::optional<ActivitySourceKind> parse_source_kind(std::string_view text);

}  // namespace zembo

namespace zembo::json {

// Written only; no command reads a kind from JSON.
template <>
struct Codec<ActivitySourceKind> {
  static OrderedJson write(ActivitySourceKind value) { return std::string(source_kind_text(value)); }
};

}  // namespace zembo::json
