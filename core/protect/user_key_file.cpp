/*
 * Finds, reads and creates the file that holds the user's 32-byte key. Reading opens the file once
 * and makes its checks on that descriptor, so the file checked is the file read. Creating writes a
 * random key to a temporary file in the same folder, syncs it, links it to the final name and then
 * reads the key back through the normal loading path. An existing file that fails a check is
 * reported and left as it is.
 */
#include "core/protect/user_key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/files/file_descriptor.h"
#include "core/files/user_home.h"
#include "core/protect/random_bytes.h"

namespace zembo::protect {
namespace {

namespace fs = std::filesystem;

// strerror may answer in a buffer that other threads overwrite.
std::string errno_text(int error) { return std::generic_category().message(error); }

std::string about(const fs::path& path, std::string_view what) {
  return "the key file " + path.string() + " " + std::string(what);
}

// write may accept only part of the data: if 20 of 32 bytes go out, the loop continues with the
// remaining 12. A call interrupted by a signal is repeated.
std::expected<void, std::string> write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text(errno));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// Creates the folder and its missing parents, each new one private to the user.
std::expected<void, std::string> create_private_folders(const fs::path& folder) {
  // The recursion stops at the first folder that exists, or at the empty parent of a relative
  // path.
  if (folder.empty() || fs::is_directory(folder)) return {};
  if (auto parent = create_private_folders(folder.parent_path()); !parent) return parent;
  // EEXIST is no failure: another process may have made the folder since the test above.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("cannot create the key folder " + folder.string() + ": " + errno_text(errno));
  }
  return {};
}

// Syncing the folder makes the new file name itself durable. This is best effort: the key is
// already in place, so failures are not reported.
void sync_folder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

// An unset, empty or relative variable falls through to the next source. With only HOME=/home/u
// set, the result is /home/u/.config/Zembo/user-data.key.
std::expected<fs::path, std::string> user_key_file_path() {
  fs::path base;
  // XDG asks that a relative XDG_CONFIG_HOME be ignored.
  // NOLINTBEGIN(concurrency-mt-unsafe): the environment is written only while Zembo starts, before its threads
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = fs::path(home) / ".config";
  } else if (auto home_folder = user_database_home()) {
    base = *home_folder / ".config";
  } else {
    return std::unexpected("no configuration folder is known for this user");
  }
  // NOLINTEND(concurrency-mt-unsafe)
  return base / "Zembo" / "user-data.key";
}

std::expected<AesKey, std::string> load_user_key(const fs::path& key_file) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; links among
  // the parent folders are still followed.
  FileDescriptor fd(::open(key_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    return std::unexpected(about(key_file, "cannot be opened: " + errno_text(errno)));
  }
  struct stat status{};
  if (::fstat(fd.get(), &status) != 0) {
    return std::unexpected(about(key_file, "cannot be inspected: " + errno_text(errno)));
  }
  if (!S_ISREG(status.st_mode)) {
    return std::unexpected(about(key_file, "is not a regular file"));
  }
  if (status.st_uid != ::geteuid()) {
    return std::unexpected(about(key_file, "is owned by another user"));
  }
  // The mask keeps the group and other bits: 0640 leaves 040 and is refused, while 0600 leaves 0.
  if ((status.st_mode & 077) != 0) {
    char mode[8];
    (void)std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return std::unexpected(about(key_file, std::string("is open to other users (mode ") + mode + "); it must be 0600"));
  }
  AesKey key{};
  if (status.st_size != static_cast<off_t>(key.size())) {
    return std::unexpected(about(key_file, "does not hold a 32-byte key"));
  }
  std::size_t read_so_far = 0;
  while (read_so_far < key.size()) {
    const ssize_t got = ::read(fd.get(), key.data() + read_so_far, key.size() - read_so_far);
    if (got < 0 && errno == EINTR) continue;
    // A result of 0 means the file became shorter after its size was checked.
    if (got <= 0) {
      return std::unexpected(about(key_file, "cannot be read: " + (got < 0 ? errno_text(errno) : "it ended early")));
    }
    read_so_far += static_cast<std::size_t>(got);
  }
  return key;
}

std::expected<AesKey, std::string> load_or_create_user_key(const fs::path& key_file) {
  std::error_code exists_error;
  // symlink_status looks at the link itself, so even a dangling link counts as existing and is
  // refused by load_user_key.
  if (fs::exists(fs::symlink_status(key_file, exists_error))) return load_user_key(key_file);

  const fs::path folder = key_file.parent_path();
  if (auto made = create_private_folders(folder); !made) return std::unexpected(made.error());

  auto fresh = random_bytes(AesKey{}.size());
  if (!fresh) return std::unexpected(fresh.error());
  // Eight random bytes give 16 hex digits, so processes creating a key together use different
  // temporary names.
  auto suffix = random_bytes(8);
  if (!suffix) return std::unexpected(suffix.error());
  std::string name = key_file.filename().string() + ".new-";
  for (const std::uint8_t byte : *suffix) {
    char hex[3];
    (void)std::snprintf(hex, sizeof hex, "%02x", byte);
    name += hex;
  }
  const fs::path temporary = folder / name;

  {
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      return std::unexpected(about(temporary, "cannot be created: " + errno_text(errno)));
    }
    auto written = write_all(fd.get(), fresh->data(), fresh->size());
    // The contents must reach the disk before the final name exists, or a crash could leave that
    // name on an incomplete key.
    if (written && ::fsync(fd.get()) != 0) written = std::unexpected(errno_text(errno));
    if (!written) {
      ::unlink(temporary.c_str());
      return std::unexpected(about(temporary, "cannot be written: " + written.error()));
    }
  }
  // link(2) never replaces: when another process got there first its key wins.
  const int linked = ::link(temporary.c_str(), key_file.c_str());
  // Saved now because the unlink below may overwrite errno.
  const int link_error = errno;
  ::unlink(temporary.c_str());
  if (linked != 0 && link_error != EEXIST) {
    return std::unexpected(about(key_file, "cannot be created: " + errno_text(link_error)));
  }
  sync_folder(folder);
  // The key comes from the file, not from `fresh`, because after EEXIST the file holds another
  // process's key.
  return load_user_key(key_file);
}

}  // namespace zembo::protect
