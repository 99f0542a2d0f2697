#include "src/platform/x11/spawned_test_window.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

extern char** environ;

namespace zembo::platform::x11 {
namespace {

std::vector<std::string> environment_with_display(const char* display) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (display == nullptr || std::strncmp(*variable, "DISPLAY=", 8) != 0) environment.emplace_back(*variable);
  }
  if (display != nullptr) environment.push_back(std::string("DISPLAY=") + display);
  return environment;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads up to the first line break, giving up after `timeout_ms` of silence.
std::expected<std::string, std::string> read_first_line(int fd, int timeout_ms) {
  std::string line;
  while (true) {
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, timeout_ms) <= 0) return std::unexpected("no output line in time");
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (got <= 0) return std::unexpected("the program ended before its first line");
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace

std::expected<SpawnedProgram, std::string> SpawnedProgram::start(const std::string& program,
                                                                 const std::vector<std::string>& arguments,
                                                                 const char* display) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::unexpected(std::string("pipe: ") + std::generic_category().message(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  // The display server's start-up chatter would only clutter the test output.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = environment_with_display(display);
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<char*> envp = pointers_to(environment);

  pid_t pid = 0;
  const int failure = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (failure != 0) {
    ::close(pipe_fds[0]);
    return std::unexpected("cannot start " + program + ": " + std::generic_category().message(failure));
  }
  std::expected<std::string, std::string> line = read_first_line(pipe_fds[0], 10'000);
  ::close(pipe_fds[0]);
  SpawnedProgram spawned(pid, line.value_or(""));
  if (!line) return std::unexpected(program + ": " + line.error());
  return spawned;
}

SpawnedProgram::SpawnedProgram(SpawnedProgram&& other) noexcept
    : pid_(other.pid_), first_line_(std::move(other.first_line_)) {
  other.pid_ = 0;
}

SpawnedProgram::~SpawnedProgram() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::expected<SpawnedTestWindow, std::string> spawn_test_window(bool shown, const char* display) {
  std::vector<std::string> arguments;
  if (!shown) arguments.emplace_back("--hidden");
  auto program = SpawnedProgram::start(ZEMBO_PROBE_TEST_WINDOW, arguments, display);
  if (!program) return std::unexpected(program.error());
  const auto window = static_cast<WindowId>(std::strtoul(program->first_line().c_str(), nullptr, 10));
  if (window == 0) return std::unexpected("the test window program printed no window id");
  return SpawnedTestWindow{.program = std::move(*program), .window = window};
}

}  // namespace zembo::platform::x11
