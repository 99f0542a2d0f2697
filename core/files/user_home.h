#pragma once

#include <filesystem>
#include <optional>

namespace zembo {

// The home folder the user database gives for this process's user, for when
// the environment names none (some service launchers). Safe on any thread.
std::optional<std::filesystem::path> user_database_home();

}  // namespace zembo
