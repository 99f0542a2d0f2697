#pragma once

// How an observed source becomes its stored identity. Pure functions: the
// repository supplies the per-installation key.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/activity/activity_tick.h"

namespace zembo {

// The matcher prefix of a rule that covers a whole web domain.
inline constexpr std::string_view kBrowserDomainMatcherPrefix = "browser-domain:";

// Trims white space, drops trailing dots, then every leading "www." (exactly
// that, before lower-casing, so "WWW." stays), then lower-cases ASCII
// letters. Empty means no domain.
std::optional<std::string> normalize_domain(std::string_view domain);

std::string ascii_lower(std::string_view text);

// SHA-256 over the key followed by the trimmed, lower-cased title, as 64
// lower-case hex digits: equal for titles that differ only in case or
// surrounding blanks, unguessable without the key.
std::string keyed_hash(std::span<const std::uint8_t> key, std::string_view title);

// "browser:<domain or unknown>:<title hash or untitled>" for browser
// sources, else "app:" + the trimmed executable with ASCII lower-cased.
std::string source_identity(const ActivitySourceInput& input, const std::optional<std::string>& domain,
                            const std::optional<std::string>& title_hash);

// What a new source row shows: a browser its domain (or the browser's own
// name when there is none), every other kind the name it was observed with.
std::string source_display_name(const ActivitySourceInput& input, const std::optional<std::string>& domain);

}  // namespace zembo
