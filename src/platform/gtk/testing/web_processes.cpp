/*
 * Finds the WebKit web processes that are direct children of a given process by scanning /proc,
 * and reads the memory map of each. Each call scans afresh and nothing is kept between calls.
 */
#include "src/platform/gtk/testing/web_processes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zembo::platform::testing {
namespace {

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<pid_t> web_processes_of(pid_t parent) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (name) state ppid ...", where the name is cut to 15 characters.
    const std::string stat = read_whole(entry.path() / "stat");
    // The name may itself hold spaces or parentheses, so the fields are read from after the last
    // ')'. A process that ended since it was listed reads as empty text and is skipped.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || stat.find("(WebKitWebProces)") == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    pid_t its_parent = 0;
    fields >> state >> its_parent;
    if (its_parent == parent) found.push_back(static_cast<pid_t>(std::stol(pid)));
  }
  return found;
}

std::vector<std::string> web_process_maps_of(pid_t parent) {
  std::vector<std::string> maps;
  for (const pid_t pid : web_processes_of(parent)) {
    // A process that ends before this read adds an empty text.
    maps.push_back(read_whole(std::filesystem::path("/proc") / std::to_string(pid) / "maps"));
  }
  return maps;
}

}  // namespace zembo::platform::testing
