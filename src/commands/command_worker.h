#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "src/shell/app_handle.h"

namespace zembo::commands {

// One thread that runs the work of page commands and tray items that touch
// the activity store or write files, one task at a time in the order they
// were posted, so the main thread never waits for the disk and a page's calls
// are answered in the order it made them.
class CommandWorker {
 public:
  // The error when the system cannot start one more thread.
  static shell::Result<std::shared_ptr<CommandWorker>> start();
  // Runs what is still queued, then ends the thread.
  ~CommandWorker();

  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  void post(std::function<void()> task);

 private:
  CommandWorker() = default;
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool ending_ = false;
  std::thread thread_;
};

// The application's one worker, started on first use and kept in its state
// registry; the error when it cannot be started (it is tried again at the
// next use). Main thread only.
shell::Result<CommandWorker*> command_worker(shell::AppHandle& app);

}  // namespace zembo::commands
