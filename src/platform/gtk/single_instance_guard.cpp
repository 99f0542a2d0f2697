#include "src/platform/gtk/single_instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "src/platform/gtk/process_info.h"
#include "src/shell/app_handle.h"

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;

// How long a later start keeps trying to reach an instance that holds the
// lock but is not listening yet (it may be starting up right now).
constexpr auto reach_deadline = 10s;
constexpr int io_timeout_seconds = 5;

std::string errno_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

bool private_folder(const std::filesystem::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

void set_timeouts(int fd) {
  timeval timeout{io_timeout_seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool read_exactly(int fd, std::string& out, std::size_t size) {
  out.assign(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t step = ::recv(fd, out.data() + got, size - got, 0);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) return false;
    got += static_cast<std::size_t>(step);
  }
  return true;
}

shell::Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return std::unexpected("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Hands one later start's arguments to the program; false when the instance
// no longer takes them (it is ending).
using Offer = std::function<bool(InstanceHandover)>;

// One connection from a later start: only our own user is heard, and only
// a bounded frame is read. The start is acknowledged only once the program
// has taken its arguments, so an instance that is ending closes the
// connection unanswered and the later start goes on to wait for the lock.
void serve_connection(int fd, const Offer& offer) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) return;
  set_timeouts(fd);
  std::string prefix;
  if (!read_exactly(fd, prefix, 4)) return;
  auto body_length = handover_body_length(prefix);
  if (!body_length) return;
  std::string body;
  if (!read_exactly(fd, body, *body_length)) return;
  auto handover = decode_handover_body(body);
  if (!handover) return;
  if (offer(std::move(*handover))) write_all(fd, "\x01");
}

enum class HandOver { delivered, nobody_listening, failed };

HandOver hand_over(const std::filesystem::path& socket_path, const std::string& frame, std::string& error) {
  auto address = socket_address(socket_path);
  if (!address) {
    error = address.error();
    return HandOver::failed;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno_text("unable to create a socket", errno);
    return HandOver::failed;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    const int failure = errno;
    ::close(fd);
    if (failure == ENOENT || failure == ECONNREFUSED || failure == EAGAIN) return HandOver::nobody_listening;
    error = errno_text("unable to reach the running instance", failure);
    return HandOver::failed;
  }
  set_timeouts(fd);
  char ack = 0;
  ssize_t got = -1;
  int failure = 0;
  if (write_all(fd, frame)) {
    do {
      got = ::recv(fd, &ack, 1, 0);
    } while (got < 0 && errno == EINTR);
  }
  if (got < 0) failure = errno;
  ::close(fd);
  if (got == 1 && ack == '\x01') return HandOver::delivered;
  // Closed unanswered, or dropped with the socket: the instance is ending
  // and will let go of the lock.
  if (got == 0 || failure == ECONNRESET || failure == EPIPE) return HandOver::nobody_listening;
  error = "the running instance did not take the arguments";
  return HandOver::failed;
}

}  // namespace

shell::Result<std::filesystem::path> guard_folder(std::string_view identifier) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    if (private_folder(runtime)) return std::filesystem::path(runtime);
  }
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  std::filesystem::path folder = base / (std::string(identifier) + "-" + std::to_string(::getuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(errno_text("unable to create " + folder.string(), errno));
  }
  // Someone else's folder, a link, or one open to others is never used.
  if (!private_folder(folder)) return std::unexpected(folder.string() + " is not a private folder of this user");
  return folder;
}

shell::Result<shell::ServiceSetup> SingleInstanceGuard::setup(shell::ServiceContext& context) {
  const InstanceHandover this_start{process_arguments(), working_directory()};
  if (on_second_instance_) {
    on_handover_ = [callback = on_second_instance_, app = &context.app](InstanceHandover handover) {
      callback(*app, handover.arguments, handover.working_directory);
    };
  }
  return claim(context.app.context().config.identifier, this_start, context.post_to_main);
}

shell::Result<shell::ServiceSetup> SingleInstanceGuard::claim(
    std::string_view identifier, const InstanceHandover& this_start,
    std::function<void(std::function<void()>)> post_to_main) {
  auto folder = guard_folder(identifier);
  if (!folder) return std::unexpected(folder.error());
  const std::filesystem::path lock_path = *folder / (std::string(identifier) + ".lock");
  const std::filesystem::path socket_path = *folder / (std::string(identifier) + ".sock");
  auto frame = encode_handover(this_start);
  if (!frame) return std::unexpected(frame.error());

  const auto deadline = std::chrono::steady_clock::now() + reach_deadline;
  while (true) {
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(errno_text("unable to open " + lock_path.string(), errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // We are the instance: the lock lives as long as the process.
      lock_fd_ = fd;
      if (auto listening = listen(socket_path, std::move(post_to_main)); !listening) {
        return std::unexpected(listening.error());
      }
      return shell::ServiceSetup::proceed();
    }
    const int lock_error = errno;
    ::close(fd);
    if (lock_error != EWOULDBLOCK) return std::unexpected(errno_text("unable to lock " + lock_path.string(), lock_error));

    std::string error;
    switch (hand_over(socket_path, *frame, error)) {
      case HandOver::delivered:
        return shell::ServiceSetup::end_with(0);
      case HandOver::failed:
        return std::unexpected(error);
      case HandOver::nobody_listening:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::unexpected(std::string("another instance is running but does not answer"));
    }
    std::this_thread::sleep_for(50ms);
  }
}

shell::Result<void> SingleInstanceGuard::listen(const std::filesystem::path& socket_path,
                                                std::function<void(std::function<void()>)> post_to_main) {
  auto address = socket_address(socket_path);
  if (!address) return std::unexpected(address.error());
  // Only the lock holder gets here, so a socket file left behind by an
  // instance that died is stale and safe to replace.
  ::unlink(socket_path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(errno_text("unable to create a socket", errno));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 || ::listen(fd, 16) != 0) {
    const int failure = errno;
    ::close(fd);
    return std::unexpected(errno_text("unable to listen on " + socket_path.string(), failure));
  }
  ::chmod(socket_path.c_str(), 0600);
  listen_fd_ = fd;
  socket_path_ = socket_path;

  // The program takes a handover on the main thread, and only while it is
  // not ending; the answer comes back here. A task the stopping loop drops
  // breaks its promise, which counts as not taken.
  Offer offer = [callback = on_handover_, post = std::move(post_to_main),
                 stopped = stopped_](InstanceHandover handover) {
    auto promise = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = promise->get_future();
    // The task holds the only reference, so a dropped task answers at once.
    post([callback, stopped, taken = std::move(promise), handover = std::move(handover)]() mutable {
      if (stopped->load()) {
        taken->set_value(false);
        return;
      }
      if (callback) callback(std::move(handover));
      taken->set_value(true);
    });
    if (answer.wait_for(std::chrono::seconds(io_timeout_seconds)) != std::future_status::ready) return false;
    try {
      return answer.get();
    } catch (const std::future_error&) {
      return false;
    }
  };
  // Connections are served off the main thread, so a slow peer never stalls
  // the event loop.
  std::thread([fd, offer = std::move(offer), stopped = stopped_] {
    while (!stopped->load()) {
      const int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (!stopped->load()) std::this_thread::sleep_for(100ms);
        continue;
      }
      serve_connection(connection, offer);
      ::close(connection);
    }
    ::close(fd);
  }).detach();
  return {};
}

void SingleInstanceGuard::stop_listening() {
  if (listen_fd_ < 0 || stopped_->exchange(true)) return;
  // A start from now on finds no socket and waits for the lock.
  ::unlink(socket_path_.c_str());
  // Wakes the listening thread, which closes the socket itself.
  ::shutdown(listen_fd_, SHUT_RDWR);
}

SingleInstanceGuard::~SingleInstanceGuard() {
  stop_listening();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

}  // namespace zembo::platform
