#pragma once

#include <vector>

#include "src/platform/x11/desktop_entry_index.h"

namespace zembo::platform::x11 {

// The application entries installed for this user in the XDG data folders,
// one per desktop id (the user's own override the system's), without hidden
// ones and without those whose program is not installed.
std::vector<DesktopEntry> load_installed_desktop_entries();

}  // namespace zembo::platform::x11
