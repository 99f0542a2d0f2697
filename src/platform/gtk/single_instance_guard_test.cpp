#include "src/platform/gtk/single_instance_guard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "src/shell/testing/failing_thread_creation.h"

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;

// Handovers the running instance received; filled from its acceptor thread.
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<InstanceHandover> handovers;

  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return handovers.size() >= count; });
  }
};

// A connection to the running instance that the test drives by hand.
class Peer {
 public:
  explicit Peer(const std::filesystem::path& socket_path) {
    // Connected without waiting: a full backlog is a failure, not a hang.
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    // A full backlog (EAGAIN) is tried again for a while: an instance that
    // keeps accepting makes room at once.
    const auto give_up = std::chrono::steady_clock::now() + 3s;
    do {
      connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      if (connected_ || errno != EAGAIN) break;
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < give_up);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    timeval limit{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~Peer() { ::close(fd_); }
  bool connected() const { return connected_; }
  bool send_byte(char byte) { return ::send(fd_, &byte, 1, MSG_NOSIGNAL) == 1; }
  bool send_bytes(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  int fd() const { return fd_; }
  // 0 once the instance has closed the connection.
  ssize_t read_some() {
    char buffer[16];
    return ::recv(fd_, buffer, sizeof buffer, 0);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class SingleInstanceGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/zembo-guard-test-XXXXXX";
    runtime_ = mkdtemp(pattern.data());
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(runtime_); }

  // Claims the key as the running instance.
  std::unique_ptr<SingleInstanceGuard> run_instance(std::chrono::milliseconds deadline) {
    auto guard = std::make_unique<SingleInstanceGuard>(SingleInstanceGuard::HandoverCallback(
                                                           [received = received_](InstanceHandover handover) {
                                                             std::lock_guard lock(received->mutex);
                                                             received->handovers.push_back(std::move(handover));
                                                             received->changed.notify_all();
                                                           }),
                                                       deadline);
    auto claimed = guard->claim(key_, {{"zembo"}, "/"}, [](std::function<void()> task) { task(); });
    EXPECT_TRUE(claimed) << claimed.error();
    EXPECT_FALSE(claimed && claimed->end_process);
    return guard;
  }

  // A later start, as a new process would make it.
  shell::Result<shell::ServiceSetup> later_start(const InstanceHandover& start) {
    SingleInstanceGuard guard(SingleInstanceGuard::HandoverCallback([](InstanceHandover) {}));
    return guard.claim(key_, start, [](std::function<void()> task) { task(); });
  }

  std::filesystem::path socket_path() const { return runtime_ / (key_ + ".sock"); }

  std::filesystem::path runtime_;
  std::string key_ = "com.dunmo.zembo.test";
  std::shared_ptr<Received> received_ = std::make_shared<Received>();
};

TEST_F(SingleInstanceGuardTest, ALaterStartGetsThroughWhileAnotherPeerDribblesBytes) {
  auto instance = run_instance(SingleInstanceGuard::default_handover_deadline);
  // A valid length prefix sent a byte at a time, then a body that never ends.
  Peer slow(socket_path());
  ASSERT_TRUE(slow.connected());
  std::atomic<bool> stop{false};
  std::thread dribble([&] {
    const char prefix[] = {100, 0, 0, 0};
    for (std::size_t i = 0; !stop; ++i) {
      if (!slow.send_byte(i < 4 ? prefix[i] : 'x')) break;
      std::this_thread::sleep_for(100ms);
    }
  });
  std::this_thread::sleep_for(250ms);

  const InstanceHandover start{{"zembo", "--settings"}, "/home"};
  const auto result = later_start(start);
  stop = true;
  dribble.join();
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->end_process);
  EXPECT_EQ(result->exit_code, 0);
  ASSERT_TRUE(received_->wait_for(1));
  EXPECT_EQ(received_->handovers.front(), start);
}

TEST_F(SingleInstanceGuardTest, APeerThatNeverFinishesIsDroppedAtItsDeadline) {
  auto instance = run_instance(300ms);
  Peer stalled(socket_path());
  ASSERT_TRUE(stalled.connected());
  ASSERT_TRUE(stalled.send_byte(5));
  EXPECT_EQ(stalled.read_some(), 0) << "the instance kept the connection open";
  EXPECT_TRUE(received_->handovers.empty());
}

TEST_F(SingleInstanceGuardTest, IdleConnectionsBeyondTheLimitDoNotKeepALaterStartOut) {
  auto instance = run_instance(SingleInstanceGuard::default_handover_deadline);
  std::vector<std::unique_ptr<Peer>> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<Peer>(socket_path()));
    ASSERT_TRUE(idle.back()->connected());
  }
  const InstanceHandover start{{"zembo"}, "/tmp"};
  const auto result = later_start(start);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->end_process);
  ASSERT_TRUE(received_->wait_for(1));
  EXPECT_EQ(received_->handovers.front(), start);
}

TEST_F(SingleInstanceGuardTest, AStartWhileTheInstanceEndsWaitsAndBecomesTheInstance) {
  auto instance = run_instance(SingleInstanceGuard::default_handover_deadline);
  instance->stop_listening();
  EXPECT_FALSE(std::filesystem::exists(socket_path()));

  // The ending instance still holds the lock: the later start waits for it.
  auto later = std::async(std::launch::async, [this] { return later_start({{"zembo"}, "/tmp"}); });
  EXPECT_EQ(later.wait_for(500ms), std::future_status::timeout);
  instance.reset();  // the ending process is gone

  ASSERT_EQ(later.wait_for(15s), std::future_status::ready);
  const auto result = later.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(result->end_process);
  EXPECT_TRUE(received_->handovers.empty());
}

// The running program's main thread, held busy: work posted to it waits
// until the test lets it run.
struct HeldMainThread {
  std::mutex mutex;
  std::condition_variable posted;
  std::vector<std::function<void()>> tasks;

  std::function<void(std::function<void()>)> post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
      posted.notify_all();
    };
  }
  // The guard's thread answers the later start before it posts, so a test
  // waits for the post itself rather than for the later start's end.
  bool wait_for_task() {
    std::unique_lock lock(mutex);
    return posted.wait_for(lock, std::chrono::seconds(5), [this] { return !tasks.empty(); });
  }
  void run_all() {
    std::vector<std::function<void()>> taken;
    {
      std::lock_guard lock(mutex);
      taken.swap(tasks);
    }
    for (auto& task : taken) task();
  }
};

TEST_F(SingleInstanceGuardTest, ABusyMainThreadStillTakesTheHandoverAndActsOnItOnceFree) {
  HeldMainThread main_thread;
  SingleInstanceGuard instance{SingleInstanceGuard::HandoverCallback([this](InstanceHandover handover) {
    std::lock_guard lock(received_->mutex);
    received_->handovers.push_back(std::move(handover));
  })};
  ASSERT_TRUE(instance.claim(key_, {{"zembo"}, "/"}, main_thread.post()));

  // Held far beyond the handover deadline: the later start neither fails
  // nor ends, it waits to be taken.
  const InstanceHandover start{{"zembo", "--dashboard"}, "/home"};
  auto later = std::async(std::launch::async, [&] { return later_start(start); });
  ASSERT_TRUE(main_thread.wait_for_task());
  EXPECT_EQ(later.wait_for(SingleInstanceGuard::default_handover_deadline + 1s), std::future_status::timeout);
  EXPECT_TRUE(received_->handovers.empty()) << "acted on off the main thread";

  main_thread.run_all();
  ASSERT_EQ(received_->handovers.size(), 1u);
  EXPECT_EQ(received_->handovers.front(), start);
  ASSERT_EQ(later.wait_for(5s), std::future_status::ready);
  const auto result = later.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->end_process);
  EXPECT_EQ(result->exit_code, 0);
}

TEST_F(SingleInstanceGuardTest, AStartNotYetTakenWhenTheProgramBeginsToEndBecomesTheNextInstance) {
  HeldMainThread main_thread;
  std::atomic<bool> acted{false};
  auto instance = std::make_unique<SingleInstanceGuard>(
      SingleInstanceGuard::HandoverCallback([&](InstanceHandover) { acted = true; }));
  ASSERT_TRUE(instance->claim(key_, {{"zembo"}, "/"}, main_thread.post()));
  auto later = std::async(std::launch::async, [this] { return later_start({{"zembo", "--settings"}, "/"}); });
  ASSERT_TRUE(main_thread.wait_for_task());

  instance->stop_listening();
  main_thread.run_all();
  EXPECT_FALSE(acted);
  // Sent back, it waits for the lock the ending instance still holds...
  EXPECT_EQ(later.wait_for(1s), std::future_status::timeout);
  instance.reset();  // ...until the ending process is gone.

  ASSERT_EQ(later.wait_for(15s), std::future_status::ready);
  const auto result = later.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(result->end_process) << "it ended, and nothing acted on its arguments";
}

TEST_F(SingleInstanceGuardTest, AnOlderInstanceThatAnswersOnlyOnceStillEndsTheLaterStart) {
  // Played by the test: the lock held, one answer as soon as the frame is in.
  const int lock = ::open((runtime_ / (key_ + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  std::thread older([listener] {
    const int connection = ::accept(listener, nullptr, nullptr);
    char prefix[4];
    ASSERT_EQ(::recv(connection, prefix, 4, MSG_WAITALL), 4);
    std::string body(*handover_body_length(std::string_view(prefix, 4)), '\0');
    ASSERT_EQ(::recv(connection, body.data(), body.size(), MSG_WAITALL), static_cast<ssize_t>(body.size()));
    ::send(connection, "\x01", 1, MSG_NOSIGNAL);
    ::close(connection);
  });

  const auto result = later_start({{"zembo"}, "/"});
  older.join();
  ::close(listener);
  ::close(lock);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->end_process);
  EXPECT_EQ(result->exit_code, 0);
}

TEST_F(SingleInstanceGuardTest, AServingThreadThatCannotStartFailsTheClaimAndLeavesNoSocket) {
  {
    SingleInstanceGuard instance(SingleInstanceGuard::HandoverCallback([](InstanceHandover) {}));
    shell::Result<shell::ServiceSetup> claimed;
    {
      shell::testing::FailingThreadCreation no_threads;
      claimed = instance.claim(key_, {{"zembo"}, "/"}, [](std::function<void()> task) { task(); });
    }
    ASSERT_FALSE(claimed);
    EXPECT_EQ(claimed.error(), "unable to start the thread that takes later starts: Resource temporarily unavailable");
    EXPECT_FALSE(std::filesystem::exists(socket_path()));
  }
  // The failed instance let go of the lock with its end.
  auto next = run_instance(SingleInstanceGuard::default_handover_deadline);
  EXPECT_TRUE(std::filesystem::exists(socket_path()));
}

TEST_F(SingleInstanceGuardTest, TheGuardEndsOnlyOnceItsThreadHasStoppedPostingToTheProgram) {
  std::promise<void> posting;
  std::promise<void> go_on;
  std::shared_future<void> go_on_signal = go_on.get_future().share();
  auto instance = std::make_unique<SingleInstanceGuard>(SingleInstanceGuard::HandoverCallback([](InstanceHandover) {}));
  // The program's queue, slow to take the post.
  ASSERT_TRUE(instance->claim(key_, {{"zembo"}, "/"}, [&posting, go_on_signal](std::function<void()>) {
    posting.set_value();
    go_on_signal.wait();
  }));
  Peer peer(socket_path());
  ASSERT_TRUE(peer.send_bytes(*encode_handover({{"zembo"}, "/"})));
  ASSERT_EQ(posting.get_future().wait_for(10s), std::future_status::ready);

  // Once the guard is gone the program may be too: its thread must be done.
  auto ended = std::async(std::launch::async, [&] { instance.reset(); });
  EXPECT_EQ(ended.wait_for(500ms), std::future_status::timeout) << "the guard ended while its thread was posting";
  go_on.set_value();
  EXPECT_EQ(ended.wait_for(10s), std::future_status::ready);
}

// The process's CPU time: the serving thread's, while the test only sleeps.
std::chrono::milliseconds cpu_time() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) +
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(now.tv_nsec));
}

// In a child process of its own, so the lowered descriptor limit and the
// guard's thread never reach the test program. Answers what went wrong.
std::string out_of_descriptors(const std::filesystem::path& socket_path, const std::string& key) {
  SingleInstanceGuard instance(SingleInstanceGuard::HandoverCallback([](InstanceHandover) {}));
  if (!instance.claim(key, {{"zembo"}, "/"}, [](std::function<void()>) {})) return "the claim failed";
  const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

  // Every descriptor below the limit taken, so the guard has none left to
  // accept the peer with.
  rlimit limits{};
  ::getrlimit(RLIMIT_NOFILE, &limits);
  const int ceiling = peer + 16;
  for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0 && fd < ceiling;
       fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
    if (fd == ceiling - 1) break;
  }
  const rlimit lowered{static_cast<rlim_t>(ceiling), limits.rlim_max};
  if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return "the limit could not be lowered";
  if (::open("/dev/null", O_RDONLY | O_CLOEXEC) != -1 || errno != EMFILE) return "a descriptor was still free";

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  if (::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return "no connection";
  const std::string frame = *encode_handover({{"zembo"}, "/"});
  if (::send(peer, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) return "no frame";
  const auto before = cpu_time();
  std::this_thread::sleep_for(1s);
  const auto spent = cpu_time() - before;
  if (spent > 200ms) return "the guard's thread spun: " + std::to_string(spent.count()) + " ms of CPU in 1 s";

  // Descriptors free again: the waiting start is served.
  ::setrlimit(RLIMIT_NOFILE, &limits);
  timeval limit{10, 0};
  ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char answer = 0;
  if (::recv(peer, &answer, 1, 0) != 1 || answer != handover_received) return "no answer once descriptors were free";
  return "";
}

TEST_F(SingleInstanceGuardTest, OutOfDescriptorsTheGuardWaitsWithoutSpinningAndServesOnceTheyFree) {
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    // The child's own descriptors, the report's included, sit below the peer's.
    const std::string failure = out_of_descriptors(socket_path(), key_);
    (void)::write(report[1], failure.data(), failure.size());
    ::_exit(failure.empty() ? 0 : 1);
  }
  ::close(report[1]);
  std::string failure;
  char buffer[256];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, got);
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << failure;
}

}  // namespace

// Stands in for the C library's unlink inside this test program. While
// armed, the unlink of the guard's socket in `stop_listening` lets the
// serving thread run and let go of its listening socket, then puts a socket
// of the test's own under that descriptor number, as any other thread
// opening something at that moment would. A guard whose stopping side
// still used the number would shut the test's socket down.
namespace {
struct StopRace {
  std::atomic<bool> armed{false};
  std::filesystem::path socket_path;
  int listener = -1;
  int ours[2] = {-1, -1};
  bool reused = false;
  bool woke = false;
} stop_race;

int real_unlink(const char* path) {
  using Unlink = int (*)(const char*);
  static const auto next = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
  return next(path);
}

// The listening socket of the guard: the descriptor bound to its path.
int listening_descriptor(const std::filesystem::path& socket_path) {
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_un address{};
    socklen_t length = sizeof address;
    int accepting = 0;
    socklen_t flag_length = sizeof accepting;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sun_family == AF_UNIX &&
        socket_path == address.sun_path && ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &flag_length) == 0 &&
        accepting != 0) {
      return fd;
    }
  }
  return -1;
}
}  // namespace
}  // namespace zembo::platform

extern "C" int unlink(const char* path) {
  using zembo::platform::stop_race;
  if (!stop_race.armed.exchange(false) || stop_race.socket_path != path) return zembo::platform::real_unlink(path);
  {
    // A start arriving at this moment, just before the path goes, wakes
    // the serving thread.
    zembo::platform::Peer waking(stop_race.socket_path);
    stop_race.woke = waking.connected();
  }
  const int result = zembo::platform::real_unlink(path);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (::fcntl(stop_race.listener, F_GETFD) != -1 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (::fcntl(stop_race.listener, F_GETFD) == -1) {
    ::dup2(stop_race.ours[0], stop_race.listener);
    stop_race.reused = true;
  }
  return result;
}

namespace zembo::platform {
namespace {

TEST_F(SingleInstanceGuardTest, StoppingNeverTouchesADescriptorTheServingThreadLetGo) {
  auto instance = run_instance(SingleInstanceGuard::default_handover_deadline);
  // One handover first, so the serving thread is surely up and waiting: only
  // the start arriving during the unlink can make it let go of its socket.
  ASSERT_TRUE(later_start({{"zembo"}, "/"}));
  ASSERT_TRUE(received_->wait_for(1));
  std::this_thread::sleep_for(100ms);
  stop_race.socket_path = socket_path();
  stop_race.listener = listening_descriptor(socket_path());
  ASSERT_GE(stop_race.listener, 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stop_race.ours), 0);
  stop_race.armed = true;

  instance->stop_listening();
  EXPECT_FALSE(std::filesystem::exists(socket_path()));
  EXPECT_TRUE(stop_race.woke) << "the race was not staged";
  const char byte = 'z';
  EXPECT_EQ(::send(stop_race.ours[1], &byte, 1, MSG_NOSIGNAL), 1);
  char got = 0;
  EXPECT_EQ(::recv(stop_race.reused ? stop_race.listener : stop_race.ours[0], &got, 1, MSG_DONTWAIT), 1)
      << "the stopping guard shut down a socket that was no longer its own";

  // Whether or not the number came round again, the serving thread lets go
  // of its socket once woken.
  if (!stop_race.reused) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (::fcntl(stop_race.listener, F_GETFD) != -1 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(::fcntl(stop_race.listener, F_GETFD), -1) << "the serving thread kept its socket";
  } else {
    ::close(stop_race.listener);
  }
  ::close(stop_race.ours[0]);
  ::close(stop_race.ours[1]);
}

}  // namespace
}  // namespace zembo::platform
