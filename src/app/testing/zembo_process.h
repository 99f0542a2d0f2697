#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zembo::app::testing {

// A private home for one run of the executable: HOME and the XDG data,
// config, cache and runtime folders (all 0700) under one temporary root, so
// nothing of the machine's own data, config or autostart folders is touched.
// LOCALAPPDATA is the data folder's base as well.
struct PrivateFolders {
  std::filesystem::path root;
  std::filesystem::path home;
  std::filesystem::path data;
  std::filesystem::path config;
  std::filesystem::path cache;
  std::filesystem::path runtime;

  static PrivateFolders create(const std::string& name);

  // The variables a start needs to stay inside these folders.
  std::map<std::string, std::string> environment() const;
  // Zembo's data folder: settings, state, logs, exports, activity.db.
  std::filesystem::path data_dir() const { return data / "Zembo"; }
  std::filesystem::path autostart_entry() const { return config / "autostart" / "com.dunmo.zembo.desktop"; }
};

// The executable as a child process with its error output on a pipe. A
// process still running when this is destroyed is killed. GLib criticals
// are fatal in it, and the test fails when it printed one.
class ZemboProcess {
 public:
  // `changes` override the environment after the private folders are set; an
  // empty value removes the variable.
  static ZemboProcess start(const std::string& executable, const PrivateFolders& folders,
                            const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& changes = {},
                            const std::string& working_directory = {});

  ZemboProcess(ZemboProcess&& other) noexcept;
  ZemboProcess& operator=(ZemboProcess&&) = delete;
  ~ZemboProcess();

  pid_t pid() const { return pid_; }
  // The exit code (128 + signal for a killed process), or nullopt when it
  // still runs at the deadline.
  std::optional<int> wait_exit(std::chrono::milliseconds limit);
  bool running() { return !wait_exit(std::chrono::milliseconds(0)).has_value(); }
  void signal(int number) const;
  // Everything written to the error output; call after the process ended.
  std::string error_output();

 private:
  ZemboProcess() = default;
  pid_t pid_ = -1;
  int stderr_fd_ = -1;
  std::optional<int> exit_code_;
  std::string error_text_;
};

// The whole text of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// The file's lines, without their line breaks.
std::vector<std::string> read_lines(const std::filesystem::path& path);

}  // namespace zembo::app::testing
