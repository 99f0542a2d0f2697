#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zembo::platform {

// The last component of an image path as UTF-8 text (ill-formed bytes become
// U+FFFD); none when the path has no file name.
std::optional<std::string> executable_file_name(std::string_view image_path);

// The name of a few well-known programs, looked up by the executable file
// name in ASCII lower case ("Chrome.EXE" finds "Google Chrome").
std::optional<std::string> known_display_name(std::string_view executable);

// The name shown for a program: its product name trimmed of white space when
// there is a non-blank one, else the well-known name, else the friendly name
// made from the executable.
std::string application_display_name(std::string_view executable, const std::optional<std::string>& product_name);

}  // namespace zembo::platform
