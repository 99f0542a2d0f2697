#include "src/platform/gtk/single_instance_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "src/platform/gtk/process_info.h"
#include "src/shell/app_handle.h"

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;

// How long a later start keeps trying to reach an instance that holds the
// lock but is not listening (it may be starting up, or ending), counted from
// the last sign of life.
constexpr auto reach_deadline = 10s;
// Handovers a running instance reads at the same time; a start beyond that
// pushes out the one that has waited longest, so idle connections never
// keep a later start out.
constexpr std::size_t max_open_handovers = 32;
// Later starts answered "received" that wait for the main thread; beyond
// that a frame is left unanswered, so a flood of them cannot take every
// descriptor of the program.
constexpr std::size_t max_waiting_handovers = 64;
// How long new connections stay in the backlog while the process has no
// descriptor left to accept one with: trying again at once would spin.
constexpr auto accept_pause = 250ms;

using Clock = std::chrono::steady_clock;
constexpr Clock::time_point no_deadline = Clock::time_point::max();

// strerror may answer in a buffer that other threads overwrite.
std::string errno_text(const std::string& what, int error) {
  return what + ": " + std::generic_category().message(error);
}

bool private_folder(const std::filesystem::path& folder) {
  struct stat info{};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

// A poll timeout: -1 waits without end.
int milliseconds_until(Clock::time_point deadline) {
  if (deadline == no_deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

// Waits until `fd` is ready for `events`; false once the deadline has passed.
bool wait_until_ready(int fd, short events, Clock::time_point deadline) {
  while (true) {
    pollfd watched{fd, events, 0};
    const int ready = ::poll(&watched, 1, milliseconds_until(deadline));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

bool send_all_by(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(fd, POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}

// `closed` tells a connection the peer closed (or reset) apart from one
// that only ran out of time.
std::optional<char> receive_byte_by(int fd, Clock::time_point deadline, bool& closed) {
  closed = false;
  while (true) {
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(fd, POLLIN, deadline)) continue;
    closed = got == 0 || (got < 0 && errno == ECONNRESET);
    return std::nullopt;
  }
}

shell::Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return std::unexpected("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool from_this_user(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

// A later start whose frame is read and answered "received", shared by the
// serving thread and the main thread's task for it. The task answers
// "taken" on it; only the serving thread closes it (when the peer goes away
// or the guard stops). Each side holds the mutex while it uses the
// descriptor, so neither ever touches a number the other has let go.
struct WaitingStart {
  std::mutex mutex;
  int fd = -1;  // -1 once closed
};

// One connection from a later start: first its frame, read a piece at a
// time as its bytes arrive within one deadline, then, once answered
// "received", the wait for the program, without a deadline.
struct OpenHandover {
  int fd = -1;
  Clock::time_point deadline;
  std::string received;
  std::optional<std::size_t> body_length;
  std::shared_ptr<WaitingStart> waiting;
};

void close_handover(OpenHandover& open) {
  if (open.waiting) {
    const std::lock_guard lock(open.waiting->mutex);
    ::close(open.fd);
    open.waiting->fd = -1;
  } else {
    ::close(open.fd);
  }
  open.fd = -1;
}

enum class Progress { reading, finished, complete };

// Hands a complete handover, answered "received", to the program.
using Offer = std::function<void(InstanceHandover, std::shared_ptr<WaitingStart>)>;

// Reads what has arrived without waiting; `complete` once the whole frame
// has arrived and decodes. Only a bounded frame is ever read.
Progress read_arrived(OpenHandover& open, std::optional<InstanceHandover>& handover) {
  while (true) {
    const std::size_t wanted = open.body_length ? 4 + *open.body_length : 4;
    if (open.received.size() == wanted) {
      if (!open.body_length) {
        auto length = handover_body_length(open.received);
        if (!length) return Progress::finished;
        open.body_length = *length;
        continue;
      }
      auto decoded = decode_handover_body(std::string_view(open.received).substr(4));
      if (!decoded) return Progress::finished;
      handover = std::move(*decoded);
      return Progress::complete;
    }
    char buffer[4096];
    const std::size_t asked = std::min(sizeof buffer, wanted - open.received.size());
    const ssize_t got = ::recv(open.fd, buffer, asked, MSG_DONTWAIT);
    if (got > 0) {
      open.received.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::reading;
    return Progress::finished;
  }
}

// Answers "received" and offers the handover to the program, which answers
// "taken" once it has acted; false leaves the later start unanswered. A
// start that gave up before "received" arrived counts as not handed over,
// so the program does not act on it either.
bool offer_received(OpenHandover& open, InstanceHandover handover, const Offer& offer) {
  if (!send_all_by(open.fd, std::string_view(&handover_received, 1), Clock::now())) return false;
  open.waiting = std::make_shared<WaitingStart>();
  open.waiting->fd = open.fd;
  offer(std::move(handover), open.waiting);
  return true;
}

// The instance's side: one thread accepts every connection and reads all
// open ones side by side, so no peer, however slow, holds up another, and
// each is dropped when its deadline passes. The thread owns the listening
// socket and the read end of the wake pipe: once the guard closes the write
// end it closes everything it holds and ends, leaving every later start not
// yet taken to go back to the lock.
void serve_handovers(int listener, int wake, std::chrono::milliseconds handover_deadline, const Offer& offer) {
  std::vector<OpenHandover> open;
  std::vector<pollfd> watched;
  Clock::time_point accepting_again = Clock::time_point::min();
  while (true) {
    const bool accepting = Clock::now() >= accepting_again;
    // poll passes over a negative descriptor: while paused, new starts wait
    // in the backlog and the open ones are still served.
    watched.assign({pollfd{wake, POLLIN, 0}, pollfd{accepting ? listener : -1, POLLIN, 0}});
    Clock::time_point earliest = accepting ? no_deadline : accepting_again;
    for (const OpenHandover& handover : open) {
      watched.push_back({handover.fd, POLLIN, 0});
      if (!handover.waiting) earliest = std::min(earliest, handover.deadline);
    }
    if (::poll(watched.data(), watched.size(), milliseconds_until(earliest)) < 0 && errno != EINTR) {
      std::this_thread::sleep_for(100ms);
      continue;
    }
    if (watched[0].revents != 0) {
      for (OpenHandover& handover : open) close_handover(handover);
      ::close(listener);
      ::close(wake);
      return;
    }

    std::size_t waiting =
        std::count_if(open.begin(), open.end(), [](const auto& handover) { return handover.waiting; });
    for (std::size_t i = 0; i < open.size(); ++i) {
      const bool ready = (watched[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
      if (open[i].waiting) {
        // A later start sends nothing after its frame: this is its end,
        // after "taken" or without it.
        if (ready) close_handover(open[i]);
        continue;
      }
      std::optional<InstanceHandover> handover;
      Progress progress = ready ? read_arrived(open[i], handover) : Progress::reading;
      if (progress == Progress::complete) {
        const bool offered = waiting < max_waiting_handovers && offer_received(open[i], std::move(*handover), offer);
        waiting += offered ? 1 : 0;
        progress = offered ? Progress::reading : Progress::finished;
      }
      if (progress == Progress::finished || (!open[i].waiting && Clock::now() >= open[i].deadline)) {
        close_handover(open[i]);
      }
    }
    std::erase_if(open, [](const OpenHandover& handover) { return handover.fd < 0; });
    waiting = std::count_if(open.begin(), open.end(), [](const auto& handover) { return handover.waiting; });

    if (!accepting || (watched[1].revents & POLLIN) == 0) continue;
    while (true) {
      const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (connection < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          accepting_again = Clock::now() + accept_pause;
        }
        break;
      }
      // Only our own user is heard.
      if (!from_this_user(connection)) {
        ::close(connection);
        continue;
      }
      const auto reading =
          std::find_if(open.begin(), open.end(), [](const auto& handover) { return !handover.waiting; });
      if (open.size() - waiting >= max_open_handovers && reading != open.end()) {
        close_handover(*reading);
        open.erase(reading);
      }
      open.push_back({connection, Clock::now() + handover_deadline, {}, std::nullopt, nullptr});
    }
  }
}

enum class HandOver { delivered, nobody_listening, sent_back, failed };

// The later start's side: the frame goes out and "received" comes back
// within one deadline, however the running instance spreads its replies.
// Then "taken" may take as long as the instance's main thread is busy: the
// wait lasts while the connection is open, since every way the instance
// ends, a crash included, closes it, and that sends this start back to the
// lock (`sent_back`).
HandOver hand_over(const std::filesystem::path& socket_path, const std::string& frame,
                   std::chrono::milliseconds handover_deadline, std::string& error) {
  auto address = socket_address(socket_path);
  if (!address) {
    error = address.error();
    return HandOver::failed;
  }
  // Never blocks: an instance whose backlog is full counts as not listening
  // yet, so the caller's own deadline bounds the wait for it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
  const auto deadline = Clock::now() + handover_deadline;
  bool closed = false;
  const bool sent = send_all_by(fd, frame, deadline);
  const int send_error = sent ? 0 : errno;
  std::optional<char> answer = sent ? receive_byte_by(fd, deadline, closed) : std::nullopt;
  const bool received = answer == handover_received;
  if (received) answer = receive_byte_by(fd, no_deadline, closed);
  ::close(fd);
  if (answer == handover_taken) return HandOver::delivered;
  // Closed unanswered: the instance is ending and will let go of the lock.
  if (received && closed) return HandOver::sent_back;
  if (closed || send_error == EPIPE || send_error == ECONNRESET) return HandOver::nobody_listening;
  error = "the running instance did not take the arguments";
  return HandOver::failed;
}

// Whether the later start on `fd` has gone: it sends nothing after its
// frame, so anything to read is its end.
bool peer_gone(int fd) {
  pollfd watched{fd, POLLIN, 0};
  return ::poll(&watched, 1, 0) != 0;
}

// Answers "taken" and ends the connection, whether acting on the handover
// went well or threw: the later start must not wait for an answer that
// cannot come. The serving thread sees the end and closes its side.
class TakenAnswer {
 public:
  explicit TakenAnswer(int fd) : fd_(fd) {}
  ~TakenAnswer() {
    (void)::send(fd_, &handover_taken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd_, SHUT_RDWR);
  }
  TakenAnswer(const TakenAnswer&) = delete;
  TakenAnswer& operator=(const TakenAnswer&) = delete;

 private:
  int fd_;
};

}  // namespace

shell::Result<std::filesystem::path> guard_folder(std::string_view identifier) {
  // NOLINTBEGIN(concurrency-mt-unsafe): the environment is written only while Zembo starts, before its threads
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    if (private_folder(runtime)) return std::filesystem::path(runtime);
  }
  const char* tmp = std::getenv("TMPDIR");
  // NOLINTEND(concurrency-mt-unsafe)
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
    on_handover_ = [callback = on_second_instance_, app = &context.app](const InstanceHandover& handover) {
      callback(*app, handover.arguments, handover.working_directory);
    };
  }
  return claim(context.app.context().config.identifier, this_start, context.post_to_main);
}

shell::Result<shell::ServiceSetup> SingleInstanceGuard::claim(std::string_view identifier,
                                                              const InstanceHandover& this_start,
                                                              std::function<void(std::function<void()>)> post_to_main) {
  auto folder = guard_folder(identifier);
  if (!folder) return std::unexpected(folder.error());
  const std::filesystem::path lock_path = *folder / (std::string(identifier) + ".lock");
  const std::filesystem::path socket_path = *folder / (std::string(identifier) + ".sock");
  auto frame = encode_handover(this_start);
  if (!frame) return std::unexpected(frame.error());

  auto deadline = std::chrono::steady_clock::now() + reach_deadline;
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
    if (lock_error != EWOULDBLOCK)
      return std::unexpected(errno_text("unable to lock " + lock_path.string(), lock_error));

    std::string error;
    switch (hand_over(socket_path, *frame, handover_deadline_, error)) {
      case HandOver::delivered: return shell::ServiceSetup::end_with(0);
      case HandOver::failed: return std::unexpected(error);
      // The instance was alive a moment ago and is ending now.
      case HandOver::sent_back: deadline = std::chrono::steady_clock::now() + reach_deadline; break;
      case HandOver::nobody_listening: break;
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
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::unexpected(errno_text("unable to create a socket", errno));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 || ::listen(fd, 16) != 0) {
    const int failure = errno;
    ::close(fd);
    return std::unexpected(errno_text("unable to listen on " + socket_path.string(), failure));
  }
  ::chmod(socket_path.c_str(), 0600);

  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    const int failure = errno;
    ::close(fd);
    ::unlink(socket_path.c_str());
    return std::unexpected(errno_text("unable to create a pipe", failure));
  }
  wake_fd_ = wake[1];
  socket_path_ = socket_path;

  // The program acts on a handover on its main thread, whenever that is
  // free, and only while it is not ending and the later start still waits.
  // A task the stopping loop drops is never acted on; the serving thread
  // then sends its later start back to the lock.
  Offer offer = [callback = on_handover_, post = std::move(post_to_main),
                 stopped = stopped_](InstanceHandover handover, std::shared_ptr<WaitingStart> start) {
    post([callback, stopped, start = std::move(start), handover = std::move(handover)]() mutable {
      const std::lock_guard lock(start->mutex);
      if (stopped->load() || start->fd < 0 || peer_gone(start->fd)) return;
      const TakenAnswer taken(start->fd);
      if (callback) callback(std::move(handover));
    });
  };
  // Connections are served off the main thread, so neither a slow peer nor a
  // busy main thread holds a later start up.
  try {
    serving_ = std::thread([fd, read_end = wake[0], deadline = handover_deadline_, offer = std::move(offer)] {
      serve_handovers(fd, read_end, deadline, offer);
    });
  } catch (const std::system_error& failure) {
    ::close(fd);
    ::close(wake[0]);
    ::close(wake[1]);
    wake_fd_ = -1;
    ::unlink(socket_path.c_str());
    return std::unexpected("unable to start the thread that takes later starts: " + failure.code().message());
  }
  return {};
}

void SingleInstanceGuard::stop_listening() {
  if (wake_fd_ < 0 || stopped_->exchange(true)) return;
  // A start from now on finds no socket and waits for the lock.
  ::unlink(socket_path_.c_str());
  // Wakes the serving thread, which closes the listening socket itself: this
  // side never touches a descriptor that thread may already have let go.
  ::close(wake_fd_);
  wake_fd_ = -1;
}

SingleInstanceGuard::~SingleInstanceGuard() {
  stop_listening();
  if (serving_.joinable()) serving_.join();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

}  // namespace zembo::platform
