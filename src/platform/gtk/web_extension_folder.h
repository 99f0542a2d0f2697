#pragma once

#include <filesystem>
#include <optional>

namespace zembo::platform {

// Where the web-process extension of the program `executable` lives: a
// folder "lib/zembo/web-extensions" beside the executable's folder, as
// installed ("<prefix>/bin/zembo", "<prefix>/lib/zembo/web-extensions"), or
// beside one of the two folders above it, as in the build tree, where test
// programs sit deeper than the program. None when no such folder holds the
// extension.
std::optional<std::filesystem::path> web_extension_folder(const std::filesystem::path& executable);

// The same for the running process's own executable.
std::optional<std::filesystem::path> own_web_extension_folder();

}  // namespace zembo::platform
