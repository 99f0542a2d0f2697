#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "src/shell/exception_text.h"
#include "src/shell/result.h"

namespace zembo::shell {

// Carries work from any thread to the main thread, in the order it was
// posted. The event loop calls `run_pending` when woken.
class MainThreadQueue {
 public:
  // Told, on the main thread, the text of a task that ended with an
  // exception.
  using FailureReport = std::function<void(const std::string& text)>;

  // `wake` asks the event loop to call `run_pending` soon; it must be safe to
  // call from any thread.
  explicit MainThreadQueue(std::function<void()> wake, FailureReport report_failure = {});

  // The calling thread becomes the main thread.
  void bind_to_current_thread();
  bool on_main_thread() const;

  // Queues a task; false, and the task is dropped, once the loop is stopping.
  bool post(std::function<void()> task);

  // Runs `task` on the main thread and returns its answer: at once on the
  // main thread, otherwise after waiting. Never waits once the loop is
  // stopping; a wait cut short by the stop answers an error.
  template <class T>
  Result<T> query(std::function<Result<T>()> task) {
    if (on_main_thread()) return task();
    auto promise = std::make_shared<std::promise<Result<T>>>();
    std::future<Result<T>> answer = promise->get_future();
    const bool queued = enqueue({[task = std::move(task), promise] {
                                   try {
                                     promise->set_value(task());
                                   } catch (...) {
                                     // The caller must not wait for ever; the
                                     // failure goes on to be reported.
                                     promise->set_value(std::unexpected(failed_text(current_exception_text())));
                                     throw;
                                   }
                                 },
                                 [promise] { promise->set_value(std::unexpected(stopping_text())); }});
    if (!queued) return std::unexpected(stopping_text());
    return answer.get();
  }

  // Runs what was queued until now. A task that throws is reported and
  // dropped, and the others still run: an exception must never unwind into
  // the event loop, which calls this from C.
  void run_pending();
  // Refuses new work and answers every waiting query with an error.
  void stop();
  bool stopping() const { return stopping_.load(); }

  static std::string stopping_text();
  // What a query answers when its task threw.
  static std::string failed_text(const std::string& exception_text);

 private:
  struct Task {
    std::function<void()> run;
    std::function<void()> cancel;  // answers a waiting caller when the task never runs
  };
  bool enqueue(Task task);
  void report(const std::string& text) noexcept;

  std::function<void()> wake_;
  FailureReport report_failure_;
  std::atomic<std::thread::id> main_thread_{};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::deque<Task> tasks_;
};

}  // namespace zembo::shell
