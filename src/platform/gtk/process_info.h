#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zembo::platform {

// The process's own argument list, the program path included.
std::vector<std::string> process_arguments();
// The running executable's absolute path.
std::filesystem::path executable_path();
std::string working_directory();

}  // namespace zembo::platform
