#include "src/commands/command_worker.h"

namespace zembo::commands {

CommandWorker::CommandWorker() : thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() {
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
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

CommandWorker& command_worker(shell::AppHandle& app) {
  if (auto worker = app.state().try_get<CommandWorker>()) return *worker;
  auto worker = std::make_shared<CommandWorker>();
  app.state().manage(worker);
  return *worker;
}

}  // namespace zembo::commands
