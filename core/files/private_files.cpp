#include "core/files/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zembo {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Only ever called on what was seen as this user's own folder or file.
void narrow(const std::filesystem::path& path, const struct stat& status, mode_t mode) {
  if ((status.st_mode & 07777) != mode) ::chmod(path.c_str(), mode);
}

void restrict_entry(const std::filesystem::path& path, int depth) {
  struct stat status{};
  // The folder itself may be a link the user made to another disk; below
  // it, links lead elsewhere and are not followed.
  const int looked = depth == 0 ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (looked != 0 || status.st_uid != ::geteuid()) return;
  if (S_ISREG(status.st_mode)) {
    narrow(path, status, kFileMode);
    return;
  }
  if (!S_ISDIR(status.st_mode)) return;  // links, sockets, pipes: left alone
  narrow(path, status, kFolderMode);
  // The data folder is two levels deep; the bound only guards against a
  // pathological tree.
  if (depth >= 16) return;
  std::error_code error;
  for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    restrict_entry(it->path(), depth + 1);
  }
}

}  // namespace

std::error_code create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path prefix;
  for (const auto& part : folder) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), kFolderMode) == 0 || errno == EEXIST) continue;
    const std::error_code failed{errno, std::system_category()};
    std::error_code ignored;
    // A read-only or foreign parent that exists is fine.
    if (!std::filesystem::is_directory(prefix, ignored)) return failed;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return error ? error : std::make_error_code(std::errc::not_a_directory);
  }
  return {};
}

std::error_code create_private_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) return errno == EEXIST ? std::error_code{} : std::error_code{errno, std::system_category()};
  return ::close(fd) == 0 ? std::error_code{} : std::error_code{errno, std::system_category()};
}

void restrict_to_owner(const std::filesystem::path& folder) { restrict_entry(folder, 0); }

}  // namespace zembo
