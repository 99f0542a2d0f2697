#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace zembo::platform {

// One argument of a desktop entry's Exec value: quoted when it holds a
// reserved character, with the escapes of the Exec rules and then of the
// string-value rules, and "%" doubled so it is no field code.
std::string desktop_entry_exec_argument(std::string_view argument, bool always_quote = false);

// The Exec value: the executable (always quoted) followed by the arguments.
std::string desktop_entry_exec(const std::filesystem::path& executable, std::span<const std::string> arguments);

// The whole autostart entry. Its TryExec names the executable, so a session
// skips the entry once the program is gone.
std::string autostart_entry_text(std::string_view name, std::string_view comment,
                                 const std::filesystem::path& executable, std::span<const std::string> arguments);

// $XDG_CONFIG_HOME/autostart/<identifier>.desktop, else ~/.config/autostart/...
std::filesystem::path autostart_entry_path(std::string_view identifier);

}  // namespace zembo::platform
