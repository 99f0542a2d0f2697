#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "src/platform/x11/desktop_entry_index.h"

namespace zembo::platform::x11 {

// The application entries installed for this user in the XDG data folders,
// one per desktop id (the user's own override the system's), without hidden
// ones and without those whose program is not installed.
std::vector<DesktopEntry> load_installed_desktop_entries();

// One desktop entry file's text read as the loader reads installed ones;
// none when the system library does not take it as an application entry.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view text);

}  // namespace zembo::platform::x11
