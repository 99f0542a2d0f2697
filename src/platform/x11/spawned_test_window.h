#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

#include "src/probes/window_id.h"

namespace zembo::platform::x11 {

// A program started for one test, ended (by its own process id) when the
// object goes. `arguments` excludes the program itself.
class SpawnedProgram {
 public:
  // Starts `program` with DISPLAY set to `display` when it is not null, and
  // waits up to ten seconds for its first output line.
  static std::expected<SpawnedProgram, std::string> start(const std::string& program,
                                                          const std::vector<std::string>& arguments,
                                                          const char* display = nullptr);

  SpawnedProgram(SpawnedProgram&& other) noexcept;
  SpawnedProgram& operator=(SpawnedProgram&&) = delete;
  ~SpawnedProgram();

  pid_t pid() const { return pid_; }
  const std::string& first_line() const { return first_line_; }

 private:
  SpawnedProgram(pid_t pid, std::string first_line) : pid_(pid), first_line_(std::move(first_line)) {}

  pid_t pid_;
  std::string first_line_;
};

// The test window program with its window: shown, or only created when
// `shown` is false.
struct SpawnedTestWindow {
  SpawnedProgram program;
  WindowId window;
};
std::expected<SpawnedTestWindow, std::string> spawn_test_window(bool shown = true, const char* display = nullptr);

}  // namespace zembo::platform::x11
