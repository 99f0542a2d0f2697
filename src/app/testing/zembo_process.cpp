/*
 * Runs a program under test as a child process inside throwaway folders and gathers its exit code
 * and standard error. A test makes the folders, hands them to the start call, waits for the exit
 * and then reads the error text. The stored exit code ties these steps together: the pipe is
 * drained only once it is set, and a child without one is killed and reaped on destruction. The
 * text gathered by then is searched for GLib criticals.
 */
#include "src/app/testing/zembo_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zembo::app::testing {
namespace {

// GLib reports a broken assumption as a critical and carries on; under
// these flags the process stops right there instead, so a test sees it.
void make_criticals_fatal(std::map<std::string, std::string>& environment) {
  // Indexing creates an empty entry when the variable is absent. A value already there is
  // extended, so "gc-friendly" becomes "gc-friendly,fatal-criticals".
  std::string& flags = environment["G_DEBUG"];
  if (flags.find("fatal-criticals") != std::string::npos || flags.find("fatal-warnings") != std::string::npos) return;
  flags += flags.empty() ? "fatal-criticals" : ",fatal-criticals";
}

// The first line of `text` that GLib's log handler wrote for a critical.
std::string first_critical(const std::string& text) {
  // The marker sits mid-line, after the log domain, so the search goes back to the previous line
  // break and on to the next. In "a\nGtk-CRITICAL **: x\nb" the breaks are at 1 and 20, which
  // gives the 18 characters from position 2.
  const std::size_t at = text.find("-CRITICAL **");
  if (at == std::string::npos) return {};
  const std::size_t begin = text.rfind('\n', at);
  const std::size_t end = text.find('\n', at);
  return text.substr(begin == std::string::npos ? 0 : begin + 1,
                     end == std::string::npos ? std::string::npos : end - (begin == std::string::npos ? 0 : begin + 1));
}

}  // namespace

PrivateFolders PrivateFolders::create(const std::string& name) {
  std::string pattern = "/tmp/zembo-" + name + "-XXXXXX";
  // mkdtemp replaces the X's in place, so afterwards the pattern holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  PrivateFolders folders;
  folders.root = pattern;
  folders.home = folders.root / "home";
  folders.data = folders.root / "data";
  folders.config = folders.root / "config";
  folders.cache = folders.root / "cache";
  folders.runtime = folders.root / "runtime";
  for (const auto& folder : {folders.home, folders.data, folders.config, folders.cache, folders.runtime}) {
    std::filesystem::create_directories(folder);
  }
  // The umask can alter the mode of newly created directories; chmod sets it exactly.
  for (const auto& folder :
       {folders.root, folders.home, folders.data, folders.config, folders.cache, folders.runtime}) {
    chmod(folder.c_str(), 0700);
  }
  return folders;
}

std::map<std::string, std::string> PrivateFolders::environment() const {
  return {
      {"HOME", home.string()},
      {"XDG_DATA_HOME", data.string()},
      {"XDG_CONFIG_HOME", config.string()},
      {"XDG_CACHE_HOME", cache.string()},
      {"XDG_RUNTIME_DIR", runtime.string()},
      {"LOCALAPPDATA", data.string()},
  };
}

ZemboProcess ZemboProcess::start(const std::string& executable, const PrivateFolders& folders,
                                 const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& changes,
                                 const std::string& working_directory) {
  // Built in layers, the later winning: inherited variables, private folders, the GLib flag, then
  // the caller's changes, which can therefore undo any of the others.
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Only the first equals sign splits, so "A=b=c" gives the key A and the value "b=c".
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [key, value] : folders.environment()) environment[key] = value;
  make_criticals_fatal(environment);
  for (const auto& [key, value] : changes) {
    if (value.empty()) {
      environment.erase(key);
    } else {
      environment[key] = value;
    }
  }
  std::vector<std::string> env_texts;
  for (const auto& [key, value] : environment) env_texts.push_back(key + "=" + value);
  std::vector<char*> envp;
  // These pointers reach into the strings, so the vector must be complete before the first is
  // taken; growing it later could leave them dangling.
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_texts{executable};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : argv_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  // Close-on-exec keeps both original ends out of the started program; the copy made onto its
  // standard error does not inherit the flag and stays open.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  // A child writing more than a pipe's worth must not block on us.
  fcntl(pipe_fds[0], F_SETPIPE_SZ, 1 << 20);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  // The directory changes before the program is executed, so a relative executable path is
  // resolved from there.
  if (!working_directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
  ZemboProcess process;
  const int spawned = posix_spawn(&process.pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, reading would never reach end of file.
  close(pipe_fds[1]);
  process.stderr_fd_ = pipe_fds[0];
  if (spawned != 0) throw std::runtime_error("posix_spawn failed for " + executable);
  return process;
}

ZemboProcess::ZemboProcess(ZemboProcess&& other) noexcept
    : pid_(other.pid_),
      stderr_fd_(other.stderr_fd_),
      exit_code_(other.exit_code_),
      error_text_(std::move(other.error_text_)) {
  // The emptied source must neither kill the child nor close the pipe, and its cleared text keeps
  // one critical from being reported twice.
  other.pid_ = -1;
  other.stderr_fd_ = -1;
  other.error_text_.clear();
}

ZemboProcess::~ZemboProcess() {
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // error_output reads nothing until an exit code is stored, so this must come before the drain
    // below.
    exit_code_ = 128 + SIGKILL;
  }
  if (stderr_fd_ >= 0) {
    // Its web processes may still hold the pipe for a moment: take what is there.
    fcntl(stderr_fd_, F_SETFL, O_NONBLOCK);
    (void)error_output();
  }
  // Every run of the program, the web processes it started included, must
  // get through without one; whatever else the test looked at.
  if (const std::string critical = first_critical(error_text_); !critical.empty()) {
    ADD_FAILURE() << "the program printed a GLib critical: " << critical;
  }
}

std::optional<int> ZemboProcess::wait_exit(std::chrono::milliseconds limit) {
  // A child can be reaped only once, so later calls answer from the stored code.
  if (exit_code_) return exit_code_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    // Polling comes before the deadline check, so a limit of zero still looks once, which
    // running() relies on.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // An exit with 3 gives 3; death by SIGTERM, signal 15, gives 143.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void ZemboProcess::signal(int number) const { ::kill(pid_, number); }

std::string ZemboProcess::error_output() {
  // Before the exit is known a read could block on a live child, so only the text gathered so far
  // is returned.
  if (stderr_fd_ >= 0 && exit_code_) {
    char buffer[4096];
    ssize_t got = 0;
    // Ends at end of file, or on an error such as an empty pipe in the destructor's non-blocking
    // mode.
    while ((got = read(stderr_fd_, buffer, sizeof buffer)) > 0)
      error_text_.append(buffer, static_cast<std::size_t>(got));
    close(stderr_fd_);
    stderr_fd_ = -1;
  }
  return error_text_;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // When the file did not open, nothing is inserted and the result stays empty.
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream text(read_file(path));
  // "a\n\nb\n" yields "a", "" and "b": blank lines are kept, and the final break adds none.
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

}  // namespace zembo::app::testing
