#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/platform/gtk/instance_handover.h"
#include "src/shell/app_builder.h"

namespace zembo::platform {

// Where the guard keeps its lock file and socket: $XDG_RUNTIME_DIR when it is
// a folder of ours closed to others, else a private 0700 folder of our own.
shell::Result<std::filesystem::path> guard_folder(std::string_view identifier);

// One running instance per user session, keyed by the application identifier:
// the first start holds a lock file and listens on a Unix socket beside it; a
// later start hands its argument list and working directory over that socket
// and ends with exit code 0 before it touches anything else. The guard's own
// thread answers "received" as soon as the whole frame is read and checked,
// so a busy main thread never turns a later start away; the main thread
// answers "taken" once it has acted on it. A running instance that ends
// before then closes the connection unanswered, and the later start goes
// back to waiting for the lock and becomes the next instance. Once ending,
// the instance stops listening but keeps the lock until the process is gone,
// so a start in that moment waits too.
class SingleInstanceGuard final : public shell::Service {
 public:
  static constexpr std::chrono::milliseconds default_handover_deadline{5000};

  using HandoverCallback = std::function<void(InstanceHandover)>;

  // `on_second_instance` runs on the main thread, once per later start.
  explicit SingleInstanceGuard(shell::SecondInstanceCallback on_second_instance)
      : on_second_instance_(std::move(on_second_instance)) {}
  // `handover_deadline` bounds the reading of a frame and the wait for its
  // "received"; the wait for "taken" lasts as long as the connection is open.
  explicit SingleInstanceGuard(HandoverCallback on_handover,
                               std::chrono::milliseconds handover_deadline = default_handover_deadline)
      : on_handover_(std::move(on_handover)), handover_deadline_(handover_deadline) {}
  ~SingleInstanceGuard() override;
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  std::string_view name() const override { return "single-instance"; }
  shell::Result<shell::ServiceSetup> setup(shell::ServiceContext& context) override;
  void exit_requested() override { stop_listening(); }

  // The same steps for a given key, argument list and working directory.
  shell::Result<shell::ServiceSetup> claim(std::string_view identifier, const InstanceHandover& this_start,
                                           std::function<void(std::function<void()>)> post_to_main);

  // Takes no further handover and acts on none still waiting, whose later
  // starts go back to the lock; the lock stays held. Main thread.
  void stop_listening();

 private:
  shell::Result<void> listen(const std::filesystem::path& socket_path,
                             std::function<void(std::function<void()>)> post_to_main);

  shell::SecondInstanceCallback on_second_instance_;
  HandoverCallback on_handover_;
  std::chrono::milliseconds handover_deadline_ = default_handover_deadline;
  int lock_fd_ = -1;
  // The write end of the pipe that wakes the serving thread; the listening
  // socket and the read end belong to that thread alone.
  int wake_fd_ = -1;
  // Joined when the guard goes, so nothing it posts outlives the program it
  // posts to.
  std::thread serving_;
  std::filesystem::path socket_path_;
  // Read by the tasks posted to the main thread.
  std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace zembo::platform
