#pragma once

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zembo {

// Owns one descriptor and closes it on every path out; `close_checked`
// reports a failing close where the caller cares (a write is only durable
// once its close succeeded).
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  std::error_code close_checked() {
    const int fd = fd_;
    fd_ = -1;
    // Retrying close after EINTR can close a descriptor another thread just
    // opened, so it is called once.
    return ::close(fd) == 0 ? std::error_code{} : std::error_code{errno, std::system_category()};
  }

 private:
  int fd_;
};

}  // namespace zembo
