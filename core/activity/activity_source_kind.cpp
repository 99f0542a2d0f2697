/*
 * Turns source kinds into their stored texts and back through one shared table, so both directions
 * agree; a new kind needs its own row and a larger array size.
 */
#include "core/activity/activity_source_kind.h"

#include "core/activity/enum_texts.h"

namespace zembo {
namespace {

constexpr EnumTexts<ActivitySourceKind, 3> kTexts{{
    {ActivitySourceKind::application, "application"},
    {ActivitySourceKind::browser, "browser"},
    {ActivitySourceKind::system, "system"},
}};

}  // namespace

std::string_view source_kind_text(ActivitySourceKind kind) { return text_of(kTexts, kind); }

std::optional<ActivitySourceKind> parse_source_kind(std::string_view text) { return value_of(kTexts, text); }

}  // namespace zembo
