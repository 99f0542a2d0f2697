#pragma once

#include <cstdint>

namespace zembo::platform {

// A top-level window of the desktop as the window system names it; 0 stands
// for no window.
using WindowId = std::uint32_t;

// A process as the system numbers it; 0 stands for an unknown process.
using ProcessId = std::uint32_t;

}  // namespace zembo::platform
