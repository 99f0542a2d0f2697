#include "src/platform/gtk/single_instance_guard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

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

  // Held far beyond the handover deadline: the later start still ends with 0.
  const InstanceHandover start{{"zembo", "--dashboard"}, "/home"};
  auto later = std::async(std::launch::async, [&] { return later_start(start); });
  ASSERT_EQ(later.wait_for(SingleInstanceGuard::default_handover_deadline), std::future_status::ready);
  const auto result = later.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->end_process);
  EXPECT_EQ(result->exit_code, 0);
  ASSERT_TRUE(main_thread.wait_for_task());
  EXPECT_TRUE(received_->handovers.empty()) << "acted on off the main thread";

  main_thread.run_all();
  ASSERT_EQ(received_->handovers.size(), 1u);
  EXPECT_EQ(received_->handovers.front(), start);
}

TEST_F(SingleInstanceGuardTest, AHandoverStillQueuedWhenTheProgramBeginsToEndIsNotActedOn) {
  HeldMainThread main_thread;
  bool acted = false;
  SingleInstanceGuard instance(SingleInstanceGuard::HandoverCallback([&](InstanceHandover) { acted = true; }));
  ASSERT_TRUE(instance.claim(key_, {{"zembo"}, "/"}, main_thread.post()));
  const auto result = later_start({{"zembo"}, "/"});
  ASSERT_TRUE(result && result->end_process) << (result ? "" : result.error());
  ASSERT_TRUE(main_thread.wait_for_task());

  instance.stop_listening();
  main_thread.run_all();
  EXPECT_FALSE(acted);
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
  const int result = zembo::platform::real_unlink(path);
  {
    // A start arriving at this moment wakes the serving thread.
    zembo::platform::Peer waking(stop_race.socket_path);
  }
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
  stop_race.socket_path = socket_path();
  stop_race.listener = listening_descriptor(socket_path());
  ASSERT_GE(stop_race.listener, 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stop_race.ours), 0);
  stop_race.armed = true;

  instance->stop_listening();
  EXPECT_FALSE(std::filesystem::exists(socket_path()));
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
