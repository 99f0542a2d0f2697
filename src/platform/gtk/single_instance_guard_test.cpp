// The guard between two claims in one process: each claim opens the lock
// file on its own, so the second meets the first as a later start would.
#include "src/platform/gtk/single_instance_guard.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view key = "com.dunmo.zembo.guard-test";

void run_inline(std::function<void()> task) { task(); }

class SingleInstanceGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/zembo-guard-test-XXXXXX";
    runtime_ = mkdtemp(pattern.data());
    chmod(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(runtime_); }

  // The running instance, recording every handover it takes.
  std::unique_ptr<SingleInstanceGuard> start_instance() {
    auto guard = std::make_unique<SingleInstanceGuard>(SingleInstanceGuard::HandoverCallback(
        [this](InstanceHandover handover) {
          std::lock_guard lock(mutex_);
          taken_.push_back(std::move(handover));
        }));
    auto claimed = guard->claim(key, {{"zembo"}, "/"}, run_inline);
    EXPECT_TRUE(claimed && !claimed->end_process);
    return guard;
  }

  std::future<shell::Result<shell::ServiceSetup>> later_start(std::vector<std::string> arguments) {
    return std::async(std::launch::async, [this, arguments = std::move(arguments)] {
      later_ = std::make_unique<SingleInstanceGuard>(SingleInstanceGuard::HandoverCallback([](InstanceHandover) {}));
      return later_->claim(key, {arguments, "/tmp"}, run_inline);
    });
  }

  std::size_t taken_count() {
    std::lock_guard lock(mutex_);
    return taken_.size();
  }

  std::string runtime_;
  std::mutex mutex_;
  std::vector<InstanceHandover> taken_;
  std::unique_ptr<SingleInstanceGuard> later_;
};

TEST_F(SingleInstanceGuardTest, ALaterStartHandsOverAndEnds) {
  auto instance = start_instance();
  auto later = later_start({"zembo", "--settings"});
  ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
  auto setup = later.get();
  ASSERT_TRUE(setup) << setup.error();
  EXPECT_TRUE(setup->end_process);
  EXPECT_EQ(setup->exit_code, 0);
  ASSERT_EQ(taken_count(), 1u);
  EXPECT_EQ(taken_[0], (InstanceHandover{{"zembo", "--settings"}, "/tmp"}));
}

TEST_F(SingleInstanceGuardTest, AStartWhileTheInstanceEndsWaitsAndBecomesTheInstance) {
  auto instance = start_instance();
  instance->stop_listening();
  EXPECT_FALSE(std::filesystem::exists(runtime_ + "/" + std::string(key) + ".sock"));

  auto later = later_start({"zembo"});
  // The ending instance still holds the lock: the later start waits for it.
  EXPECT_EQ(later.wait_for(500ms), std::future_status::timeout);
  instance.reset();  // the process of the ending instance is gone

  ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
  auto setup = later.get();
  ASSERT_TRUE(setup) << setup.error();
  EXPECT_FALSE(setup->end_process);
  EXPECT_EQ(taken_count(), 0u);
  EXPECT_TRUE(std::filesystem::exists(runtime_ + "/" + std::string(key) + ".sock"));
}

TEST_F(SingleInstanceGuardTest, AHandoverTheEndingProgramDropsIsNotAcknowledged) {
  // The program's loop is stopping: posted work never runs.
  auto instance = std::make_unique<SingleInstanceGuard>(
      SingleInstanceGuard::HandoverCallback([this](InstanceHandover handover) { taken_.push_back(std::move(handover)); }));
  ASSERT_TRUE(instance->claim(key, {{"zembo"}, "/"}, [](std::function<void()>) {}));

  auto later = later_start({"zembo"});
  EXPECT_EQ(later.wait_for(1s), std::future_status::timeout) << "an unanswered handover is not a delivery";
  instance.reset();
  ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
  auto setup = later.get();
  ASSERT_TRUE(setup) << setup.error();
  EXPECT_FALSE(setup->end_process);
  EXPECT_TRUE(taken_.empty());
}

}  // namespace
}  // namespace zembo::platform
