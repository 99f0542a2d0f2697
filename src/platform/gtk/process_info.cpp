/*
 * Reads facts about the running process from /proc and the standard library; a failed read gives
 * an empty result instead of an error.
 */
#include "src/platform/gtk/process_info.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace zembo::platform {

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Each argument ends with a NUL: "zembo\0--x\0" is 10 bytes, giving "zembo" from 0 and "--x"
  // from 6. `start` then reaches 10 and the loop ends without an empty extra entry, while an empty
  // argument between two NULs is kept.
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    arguments.emplace_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::filesystem::path executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : executable_path_from_link(path.string());
}

std::filesystem::path executable_path_from_link(const std::string& link) {
  constexpr std::string_view replaced = " (deleted)";
  if (link.ends_with(replaced)) return link.substr(0, link.size() - replaced.size());
  return link;
}

std::string working_directory() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  return error ? std::string{} : path.string();
}

}  // namespace zembo::platform
