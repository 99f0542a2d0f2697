#include "src/shell/main_thread_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <stdexcept>
#include <string>
#include <vector>

namespace zembo::shell {
namespace {

// A stand-in event loop: a thread that drains the queue whenever woken.
class LoopThread {
 public:
  explicit LoopThread(MainThreadQueue::FailureReport report_failure = {})
      : queue_(
            [this] {
              std::lock_guard lock(mutex_);
              woken_ = true;
              cv_.notify_one();
            },
            std::move(report_failure)) {
    thread_ = std::thread([this] {
      queue_.bind_to_current_thread();
      bound_.set_value();
      std::unique_lock lock(mutex_);
      while (!done_) {
        cv_.wait(lock, [this] { return woken_ || done_; });
        woken_ = false;
        lock.unlock();
        queue_.run_pending();
        lock.lock();
      }
    });
    bound_.get_future().wait();
  }
  ~LoopThread() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
      cv_.notify_one();
    }
    thread_.join();
  }
  MainThreadQueue& queue() { return queue_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
  bool done_ = false;
  std::promise<void> bound_;
  MainThreadQueue queue_;
  std::thread thread_;
};

TEST(MainThreadQueue, PostsFromManyThreadsKeepEachThreadsOrder) {
  LoopThread loop;
  std::mutex seen_mutex;
  std::vector<std::pair<int, int>> seen;
  std::vector<std::thread> posters;
  for (int poster = 0; poster < 4; ++poster) {
    posters.emplace_back([&, poster] {
      for (int i = 0; i < 200; ++i) {
        loop.queue().post([&, poster, i] {
          std::lock_guard lock(seen_mutex);
          seen.emplace_back(poster, i);
        });
      }
    });
  }
  for (auto& t : posters) t.join();
  // A query waits behind everything posted before it.
  auto count = loop.queue().query<std::size_t>([&]() -> Result<std::size_t> {
    std::lock_guard lock(seen_mutex);
    return seen.size();
  });
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 800u);
  std::vector<int> next(4, 0);
  for (auto [poster, i] : seen) EXPECT_EQ(i, next[poster]++);
}

TEST(MainThreadQueue, QueryRunsOnTheMainThread) {
  LoopThread loop;
  auto on_main = loop.queue().query<bool>([&]() -> Result<bool> { return loop.queue().on_main_thread(); });
  ASSERT_TRUE(on_main);
  EXPECT_TRUE(*on_main);
  EXPECT_FALSE(loop.queue().on_main_thread());
}

TEST(MainThreadQueue, QueryOnTheMainThreadDoesNotWait) {
  MainThreadQueue queue([] {});  // nothing would ever drain it
  queue.bind_to_current_thread();
  auto answer = queue.query<int>([]() -> Result<int> { return 7; });
  EXPECT_EQ(answer.value(), 7);
}

// The event loop calls the queue from C: nothing may unwind into it, and one
// failing task must not take the tasks queued behind it along.
TEST(MainThreadQueue, ATaskThatThrowsIsReportedAndTheOthersStillRun) {
  std::vector<std::string> reported;
  MainThreadQueue queue([] {}, [&](const std::string& text) { reported.push_back(text); });
  queue.bind_to_current_thread();
  std::vector<int> ran;
  queue.post([&] { ran.push_back(1); });
  queue.post([] { throw std::runtime_error("window gone"); });
  queue.post([] { throw 42; });
  queue.post([&] { ran.push_back(4); });

  queue.run_pending();

  EXPECT_EQ(ran, (std::vector<int>{1, 4}));
  EXPECT_EQ(reported, (std::vector<std::string>{"window gone", "unknown exception"}));
  EXPECT_TRUE(queue.post([&] { ran.push_back(5); })) << "the queue goes on taking work";
  queue.run_pending();
  EXPECT_EQ(ran.back(), 5);
}

TEST(MainThreadQueue, AQueryWhoseTaskThrowsAnswersInsteadOfWaitingForEver) {
  std::vector<std::string> reported;
  std::mutex reported_mutex;
  LoopThread loop([&](const std::string& text) {
    std::lock_guard lock(reported_mutex);
    reported.push_back(text);
  });
  auto answer = loop.queue().query<int>([]() -> Result<int> { throw std::runtime_error("tray gone"); });
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), MainThreadQueue::failed_text("tray gone"));
  EXPECT_EQ(loop.queue().query<int>([]() -> Result<int> { return 3; }).value(), 3);
  std::lock_guard lock(reported_mutex);
  EXPECT_EQ(reported, std::vector<std::string>{"tray gone"});
}

TEST(MainThreadQueue, StopAnswersWaitingQueriesAndRefusesNewWork) {
  MainThreadQueue queue([] {});  // never drained: the query can only end through stop
  std::promise<Result<int>> answered;
  std::thread caller([&] { answered.set_value(queue.query<int>([]() -> Result<int> { return 1; })); });
  // Whether the query is already queued or not yet, it must end with the stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  queue.stop();
  caller.join();
  auto answer = answered.get_future().get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), MainThreadQueue::stopping_text());

  EXPECT_FALSE(queue.post([] {}));
  auto late = queue.query<int>([]() -> Result<int> { return 2; });
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), MainThreadQueue::stopping_text());
}

}  // namespace
}  // namespace zembo::shell
