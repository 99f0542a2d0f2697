/*
 * A task queue drained by one thread: post() appends under the mutex and wakes run(), which takes
 * the front task and runs it with the mutex released, so a long task does not block posting.
 * Destruction sets ending_ and joins.
 */
#include "src/commands/command_worker.h"

#include <system_error>

namespace zembo::commands {

shell::Result<std::shared_ptr<CommandWorker>> CommandWorker::start() {
  std::shared_ptr<CommandWorker> worker(new CommandWorker());
  try {
    worker->thread_ = std::thread([raw = worker.get()] { raw->run(); });
  } catch (const std::system_error& failure) {
    return std::unexpected("unable to start the command worker: " + failure.code().message());
  }
  return worker;
}

CommandWorker::~CommandWorker() {
  // When std::thread could not be created in start(), there is no thread to wake, and join() would
  // throw.
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void CommandWorker::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void CommandWorker::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
      // An empty queue here means ending_ is set; with tasks left, the loop keeps running them.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

shell::Result<CommandWorker*> command_worker(shell::AppHandle& app) {
  if (auto worker = app.state().try_get<CommandWorker>()) return worker.get();
  auto worker = CommandWorker::start();
  if (!worker) return std::unexpected(worker.error());
  app.state().manage(*worker);
  return worker->get();
}

}  // namespace zembo::commands
