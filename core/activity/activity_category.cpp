/*
 * Converts activity categories to and from text through one table, so both directions agree. The
 * JSON reader extracts a name from a string or a one-key object and passes it to the same lookup,
 * turning a miss into an error.
 */
#include "core/activity/activity_category.h"

#include "core/activity/enum_texts.h"

namespace zembo {
namespace {

constexpr EnumTexts<ActivityCategory, 4> kTexts{{
    {ActivityCategory::productive, "productive"},
    {ActivityCategory::neutral, "neutral"},
    {ActivityCategory::distraction, "distraction"},
    {ActivityCategory::break_, "break"},
}};

}  // namespace

std::string_view category_text(ActivityCategory category) { return text_of(kTexts, category); }

std::optional<ActivityCategory> parse_activity_category(std::string_view text) { return value_of(kTexts, text); }

}  // namespace zembo

namespace zembo::json {
namespace {

ReadResult<ActivityCategory> from_variant_name(const std::string& name) {
  if (auto category = parse_activity_category(name)) return *category;
  // The message spells out the accepted names by hand, so it must change together with kTexts.
  return std::unexpected(
      JsonError{JsonErrorKind::invalid_value,
                "unknown variant `" + name + "`, expected one of `productive`, `neutral`, `distraction`, `break`"});
}

}  // namespace

ReadResult<ActivityCategory> Codec<ActivityCategory>::read(const JsonNode& node) {
  if (node.kind == JsonNode::Kind::string) return from_variant_name(node.string);
  if (node.kind == JsonNode::Kind::object) {
    if (node.members.size() != 1) return std::unexpected(invalid_value(node, "map with a single key"));
    const auto& [name, value] = node.members.front();
    // The name is checked before the value: {"other": 1} reports an unknown variant, and {"break":
    // 1} reports a wrong type.
    auto category = from_variant_name(name);
    if (!category) return category;
    if (value.kind != JsonNode::Kind::null) return std::unexpected(wrong_type(value, "unit variant"));
    return category;
  }
  return std::unexpected(wrong_type(node, "enum ActivityCategory"));
}

}  // namespace zembo::json
