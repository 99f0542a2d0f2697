#include "core/files/user_home.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace zembo {

std::optional<std::filesystem::path> user_database_home() {
  // getpwuid's answer lives in a buffer every thread shares; the _r form
  // fills ours.
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace zembo
