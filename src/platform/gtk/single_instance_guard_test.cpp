#include "src/platform/gtk/single_instance_guard.h"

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
    auto guard = std::make_unique<SingleInstanceGuard>(
        SingleInstanceGuard::HandoverCallback([received = received_](InstanceHandover handover) {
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

TEST_F(SingleInstanceGuardTest, AHandoverTheEndingProgramDropsIsNotAnswered) {
  // The program's loop is stopping: work posted to it is dropped.
  SingleInstanceGuard instance(SingleInstanceGuard::HandoverCallback([](InstanceHandover) {}));
  ASSERT_TRUE(instance.claim(key_, {{"zembo"}, "/"}, [](std::function<void()>) {}));
  Peer peer(socket_path());
  ASSERT_TRUE(peer.connected());
  const auto frame = encode_handover({{"zembo"}, "/"});
  ASSERT_TRUE(frame);
  for (char byte : *frame) ASSERT_TRUE(peer.send_byte(byte));
  EXPECT_EQ(peer.read_some(), 0) << "closed without the acknowledgement";
}

}  // namespace
}  // namespace zembo::platform
