#include "src/platform/gtk/web_extension_folder.h"

#include <system_error>

#include "src/platform/gtk/process_info.h"
#include "src/platform/gtk/web_extension/page_events_message.h"

namespace zembo::platform {

std::optional<std::filesystem::path> web_extension_folder(const std::filesystem::path& executable) {
  // Three folders up at most: further up lies the rest of the file system,
  // where an installed copy must not stand in for the build tree's own.
  constexpr int folders_up = 3;
  std::filesystem::path folder = executable.parent_path();
  for (int step = 0; step < folders_up && !folder.empty(); ++step) {
    std::filesystem::path candidate = folder.parent_path() / "lib" / "zembo" / "web-extensions";
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate / page_events_extension_file, error)) return candidate;
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> own_web_extension_folder() {
  const std::filesystem::path executable = executable_path();
  if (executable.empty()) return std::nullopt;
  return web_extension_folder(executable);
}

}  // namespace zembo::platform
