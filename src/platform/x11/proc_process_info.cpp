#include "src/platform/x11/proc_process_info.h"

#include <unistd.h>

#include <string_view>

namespace zembo::platform::x11 {
namespace {

// What the kernel appends to the link of an image that was replaced or removed
// while it runs, as after a package upgrade; the program is still the same.
constexpr std::string_view kDeletedMark = " (deleted)";

// Far beyond PATH_MAX: the kernel never gives a longer link.
constexpr std::size_t kLongestPath = 65536;

}  // namespace

ProcessId ProcProcessInfo::own_process_id() { return static_cast<ProcessId>(::getpid()); }

std::optional<std::string> ProcProcessInfo::process_image_path(ProcessId process) {
  if (process == 0) return std::nullopt;
  const std::string link = "/proc/" + std::to_string(process) + "/exe";
  std::string target(256, '\0');
  while (true) {
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    if (target.size() >= kLongestPath) return std::nullopt;
    target.resize(target.size() * 2);
  }
  if (target.ends_with(kDeletedMark)) target.resize(target.size() - kDeletedMark.size());
  return target;
}

}  // namespace zembo::platform::x11
