#pragma once

#include <string>
#include <string_view>

namespace zembo::platform {

// The name of the script message handler the bridge posts to.
inline constexpr std::string_view bridge_handler_name = "zembo";

// The user script injected at document start into the main frame of the view
// of window `label`: it defines the frozen `window.__ZEMBO__`.
std::string bridge_script(std::string_view label);

}  // namespace zembo::platform
