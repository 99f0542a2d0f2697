/*
 * Forwards the JSON functions of Settings to the json templates, which keeps their use with
 * Settings in this one source file; errors pass through unchanged.
 */
#include "core/settings/settings.h"

namespace zembo {

std::string Settings::to_pretty_text() const { return json::to_pretty_text(*this); }
std::string Settings::to_compact_text() const { return json::to_compact_text(*this); }
json::JsonValue Settings::to_json_value() const { return json::to_json_value(*this); }

json::ReadResult<Settings> Settings::from_json_text(std::string_view text) {
  return json::from_json_text<Settings>(text);
}

json::ReadResult<Settings> Settings::from_json_value(const json::JsonValue& value) {
  return json::from_json_value<Settings>(value);
}

}  // namespace zembo
