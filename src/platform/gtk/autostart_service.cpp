/*
 * Turns start at sign-in on and off by writing or removing one desktop entry. `setup` must run
 * first, since it fills in the path, the executable and the texts that the other methods use. The
 * file itself is the only record of the setting: `is_enabled` looks at the disk each time, so an
 * entry removed by other means counts as off. Failures come back as error texts.
 */
#include "src/platform/gtk/autostart_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "src/platform/gtk/autostart_entry.h"
#include "src/platform/gtk/process_info.h"
#include "src/shell/app_handle.h"

namespace zembo::platform {
namespace {

// strerror may answer in a buffer that other threads overwrite.
std::string system_error_text(const std::string& what, int error) {
  return what + ": " + std::generic_category().message(error);
}

}  // namespace

shell::Result<shell::ServiceSetup> AutostartService::setup(shell::ServiceContext& context) {
  const auto& config = context.app.context().config;
  entry_path_ = autostart_entry_path(config.identifier);
  executable_ = executable_path();
  name_ = std::string(config.product_name);
  comment_ = std::string(config.package.description);
  return shell::ServiceSetup::proceed();
}

// An existing entry is replaced, so calling this again brings its path and texts up to date.
shell::Result<void> AutostartService::enable() {
  if (executable_.empty()) return std::unexpected(std::string("unable to find this program's own path"));
  std::error_code error;
  std::filesystem::create_directories(entry_path_.parent_path(), error);
  if (error) return std::unexpected("unable to create " + entry_path_.parent_path().string() + ": " + error.message());

  // Written beside the entry and renamed over it, so a session that starts
  // meanwhile never reads half an entry.
  const std::string text = autostart_entry_text(name_, comment_, executable_, arguments_);
  const std::filesystem::path temporary = entry_path_.string() + ".tmp";
  // O_TRUNC clears what an interrupted run may have left, and O_NOFOLLOW makes the call fail if
  // the temporary name is a symbolic link.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::unexpected(system_error_text("unable to write " + temporary.string(), errno));
  std::size_t written = 0;
  while (written < text.size()) {
    // One call may take only part of the text: if 100 of 300 bytes go out, the next round offers
    // the remaining 200.
    const ssize_t step = ::write(fd, text.data() + written, text.size() - written);
    if (step < 0) {
      if (errno == EINTR) continue;
      // Kept before `close` and `unlink`, which may overwrite errno.
      const int failure = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return std::unexpected(system_error_text("unable to write " + temporary.string(), failure));
    }
    written += static_cast<std::size_t>(step);
  }
  // The descriptor is closed whether or not the data reached the disk.
  const int sync_failure = ::fsync(fd) == 0 ? 0 : errno;
  const int close_failure = ::close(fd) == 0 ? 0 : errno;
  if (sync_failure != 0 || close_failure != 0) {
    ::unlink(temporary.c_str());
    return std::unexpected(
        system_error_text("unable to write " + temporary.string(), sync_failure != 0 ? sync_failure : close_failure));
  }
  // Both names are in the same folder, so the rename swaps the entry in one step; until then an
  // older entry stays untouched.
  if (::rename(temporary.c_str(), entry_path_.c_str()) != 0) {
    const int failure = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(system_error_text("unable to write " + entry_path_.string(), failure));
  }
  return {};
}

shell::Result<void> AutostartService::disable() {
  // An entry that is already gone counts as success, so disabling twice is no error.
  if (::unlink(entry_path_.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(system_error_text("unable to remove " + entry_path_.string(), errno));
  }
  return {};
}

shell::Result<bool> AutostartService::is_enabled() const {
  std::error_code error;
  const bool exists = std::filesystem::is_regular_file(entry_path_, error);
  // A missing file may be reported through `error` as well, but it simply means off.
  if (error && error != std::errc::no_such_file_or_directory) {
    return std::unexpected("unable to read " + entry_path_.string() + ": " + error.message());
  }
  return exists;
}

}  // namespace zembo::platform
