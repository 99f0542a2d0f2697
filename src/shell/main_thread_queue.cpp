#include "src/shell/main_thread_queue.h"

namespace zembo::shell {

MainThreadQueue::MainThreadQueue(std::function<void()> wake, FailureReport report_failure)
    : wake_(std::move(wake)), report_failure_(std::move(report_failure)) {}

void MainThreadQueue::bind_to_current_thread() { main_thread_.store(std::this_thread::get_id()); }

bool MainThreadQueue::on_main_thread() const { return main_thread_.load() == std::this_thread::get_id(); }

std::string MainThreadQueue::stopping_text() { return "the event loop is stopping"; }

std::string MainThreadQueue::failed_text(const std::string& exception_text) {
  return "the main thread's task failed: " + exception_text;
}

bool MainThreadQueue::post(std::function<void()> task) { return enqueue({std::move(task), nullptr}); }

bool MainThreadQueue::enqueue(Task task) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_.load()) return false;
    first = tasks_.empty();
    tasks_.push_back(std::move(task));
  }
  // One wake-up per batch: the drain takes everything queued until then.
  if (first) wake_();
  return true;
}

void MainThreadQueue::run_pending() {
  std::deque<Task> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
  }
  // Tasks posted while this batch runs start a batch of their own, so a task
  // that posts again cannot starve the loop.
  for (Task& task : batch) {
    try {
      task.run();
    } catch (...) {
      report(current_exception_text());
    }
  }
}

void MainThreadQueue::report(const std::string& text) noexcept {
  if (!report_failure_) return;
  try {
    report_failure_(text);
  } catch (...) {  // NOLINT(bugprone-empty-catch): nowhere left to tell
  }
}

void MainThreadQueue::stop() {
  std::deque<Task> abandoned;
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
    abandoned.swap(tasks_);
  }
  for (Task& task : abandoned) {
    if (task.cancel) task.cancel();
  }
}

}  // namespace zembo::shell
