#pragma once

#include <string_view>

namespace zembo {

// The one version constant: the application configuration and the
// "app_started" journal entry both read it.
std::string_view app_version();

}  // namespace zembo
