/*
 * Wraps the POSIX calls into whole-file operations that report failures as error codes of the
 * system category. Each operation opens through open_retrying, works on the descriptor and
 * finishes with close_checked, so a failing close fails the operation too. On the earlier error
 * returns the FileDescriptor destructor does the closing. errno has to be read through last_error
 * right after the failing call, before another call can overwrite it.
 */
#include "core/files/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/file_descriptor.h"

namespace zembo {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// A failed open comes back as an invalid descriptor with errno still set, which the callers read
// next. `mode` matters only together with O_CREAT.
FileDescriptor open_retrying(const std::filesystem::path& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return FileDescriptor(fd);
}

std::error_code write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // A write may take only part of the data: if 4 of 10 bytes were taken, the next round offers
    // the remaining 6.
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code fsync_retrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

// Every file the program writes is its user's alone, whatever the umask.
constexpr mode_t kNewFileMode = 0600;

}  // namespace

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
  FileDescriptor file = open_retrying(path, O_RDONLY);
  if (!file.valid()) return std::unexpected(last_error());
  std::string content;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    // Zero bytes means end of file, so an empty file gives an empty string and no error.
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  if (auto error = file.close_checked()) return std::unexpected(error);
  return content;
}

std::error_code write_file_synced(const std::filesystem::path& path, std::string_view content) {
  FileDescriptor file = open_retrying(path, O_WRONLY | O_CREAT | O_TRUNC, kNewFileMode);
  if (!file.valid()) return last_error();
  if (auto error = write_all(file.get(), content)) return error;
  if (auto error = fsync_retrying(file.get())) return error;
  return file.close_checked();
}

std::error_code copy_file_synced(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The source is read completely before `to` is opened, so an unreadable source leaves the
  // destination as it was instead of emptied.
  auto content = read_whole_file(from);
  if (!content) return content.error();
  return write_file_synced(to, *content);
}

std::expected<void, AppendFailure> append_with_one_write(const std::filesystem::path& path, std::string_view line) {
  FileDescriptor file = open_retrying(path, O_WRONLY | O_APPEND | O_CREAT, kNewFileMode);
  if (!file.valid()) return std::unexpected(AppendFailure{AppendFailure::Step::open, last_error()});
  // A regular file takes the whole line in one write; the loop only guards
  // against a disk filling up part way.
  auto error = write_all(file.get(), line);
  // The close runs even after a failed write, but its error counts only when the write succeeded,
  // so the first failure is the one reported.
  if (auto closed = file.close_checked(); !error) error = closed;
  if (error) return std::unexpected(AppendFailure{AppendFailure::Step::write, error});
  return {};
}

std::error_code sync_directory(const std::filesystem::path& folder) {
  FileDescriptor dir = open_retrying(folder, O_RDONLY | O_DIRECTORY);
  if (!dir.valid()) return last_error();
  if (auto error = fsync_retrying(dir.get())) return error;
  return dir.close_checked();
}

}  // namespace zembo
