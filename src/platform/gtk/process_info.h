#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zembo::platform {

// The process's own argument list, the program path included.
std::vector<std::string> process_arguments();
// The running executable's absolute path.
std::filesystem::path executable_path();
// The path in the text of /proc/self/exe. When the file was replaced while
// the program runs (a package upgrade), the kernel adds " (deleted)"; the
// path itself then names the new version, which is what a later start runs.
std::filesystem::path executable_path_from_link(const std::string& link);
std::string working_directory();

}  // namespace zembo::platform
