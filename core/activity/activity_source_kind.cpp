#include "core/activity/activity_source_kind.h"

#include <array>
#include <utility>

namespace zembo {
namespace {

constexpr std::array<std::pair<ActivitySourceKind, std::string_view>, 3> kTexts{{
    {ActivitySourceKind::application, "application"},
    {ActivitySourceKind::browser, "browser"},
    {ActivitySourceKind::system, "system"},
}};

}  // namespace

std::string_view source_kind_text(ActivitySourceKind kind) {
  for (const auto& [value, text] : kTexts) {
    if (value == kind) return text;
  }
  return "application";  // unreachable: every enumerator is in the table
}

std::optional<ActivitySourceKind> parse_source_kind(std::string_view text) {
  for (const auto& [value, known] : kTexts) {
    if (known == text) return value;
  }
  return std::nullopt;
}

}  // namespace zembo
