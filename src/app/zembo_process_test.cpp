// The zembo executable as a process: failed start, second start, racing
// starts, signals. Runs on the test script's virtual display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "src/platform/gtk/single_instance_guard.h"

extern char** environ;

namespace zembo::app {
namespace {

using namespace std::chrono_literals;

struct Child {
  pid_t pid = -1;
  int stderr_fd = -1;
};

// Starts the executable with the given extra arguments and environment
// changes (an empty value removes the variable).
Child start_zembo(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& changes,
                  const std::string& working_directory = {}) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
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
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_texts{ZEMBO_EXECUTABLE};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : argv_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  EXPECT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  if (!working_directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  child.stderr_fd = pipe_fds[0];
  return child;
}

// The exit code, or nullopt when the process is still running at the deadline.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

std::string private_folder(const char* name) {
  std::string pattern = "/tmp/zembo-process-test-" + std::string(name) + "-XXXXXX";
  std::string folder = mkdtemp(pattern.data());
  chmod(folder.c_str(), 0700);
  return folder;
}

TEST(ZemboProcess, WithoutADisplayItEndsWith101AndTheReason) {
  Child child = start_zembo({}, {{"DISPLAY", ""}, {"XDG_RUNTIME_DIR", private_folder("nodisplay")}});
  EXPECT_EQ(wait_exit(child.pid, 30s), 101);
  const std::string error = read_all(child.stderr_fd);
  EXPECT_TRUE(error.starts_with("error while building Zembo: ")) << error;
}

TEST(ZemboProcess, ALaterStartHandsOverItsArgumentsAndEndsWithZero) {
  const std::string runtime = private_folder("handover");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // This test process plays the running instance.
  std::promise<platform::InstanceHandover> received;
  platform::SingleInstanceGuard guard(
      platform::SingleInstanceGuard::HandoverCallback([&](platform::InstanceHandover handover) {
        received.set_value(std::move(handover));
      }));
  auto claimed = guard.claim("com.dunmo.zembo", {{"first"}, "/"}, [](std::function<void()> task) { task(); });
  ASSERT_TRUE(claimed) << claimed.error();
  ASSERT_FALSE(claimed->end_process);

  const std::string cwd = private_folder("cwd");
  Child child = start_zembo({"--settings", "with space"}, {{"XDG_RUNTIME_DIR", runtime}}, cwd);
  EXPECT_EQ(wait_exit(child.pid, 30s), 0) << read_all(child.stderr_fd);
  auto handover = received.get_future();
  ASSERT_EQ(handover.wait_for(10s), std::future_status::ready);
  const platform::InstanceHandover got = handover.get();
  EXPECT_EQ(got.arguments, (std::vector<std::string>{ZEMBO_EXECUTABLE, "--settings", "with space"}));
  EXPECT_EQ(got.working_directory, cwd);
}

TEST(ZemboProcess, FiveRacingStartsLeaveOneInstanceThatEndsOnSigterm) {
  const std::string runtime = private_folder("race");
  std::vector<Child> children;
  for (int i = 0; i < 5; ++i) children.push_back(start_zembo({}, {{"XDG_RUNTIME_DIR", runtime}}));

  // Four hand over and end; wait for them, then the fifth must still run.
  std::map<pid_t, int> ended;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (ended.size() < 4 && std::chrono::steady_clock::now() < deadline) {
    for (const Child& child : children) {
      if (ended.contains(child.pid)) continue;
      if (auto code = wait_exit(child.pid, 0ms)) ended[child.pid] = *code;
    }
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(500ms);
  std::vector<pid_t> running;
  int handed_over = 0;
  for (const Child& child : children) {
    if (!ended.contains(child.pid)) {
      if (auto code = wait_exit(child.pid, 0ms)) {
        ADD_FAILURE() << "a start ended late with " << *code << ": " << read_all(child.stderr_fd);
      } else {
        running.push_back(child.pid);
      }
      continue;
    }
    EXPECT_EQ(ended[child.pid], 0) << read_all(child.stderr_fd);
    ++handed_over;
  }
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(handed_over, 4);

  // A logout's SIGTERM is an exit request: the instance ends with 0.
  kill(running.front(), SIGTERM);
  EXPECT_EQ(wait_exit(running.front(), 20s), 0);
}

TEST(ZemboProcess, StartsWithTheDeclaredWindowsHidden) {
  const std::string runtime = private_folder("windows");
  Child child = start_zembo({}, {{"XDG_RUNTIME_DIR", runtime}});
  // The socket appears once the guard is set up; the windows follow.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!std::filesystem::exists(runtime + "/com.dunmo.zembo.sock") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(wait_exit(child.pid, 0ms).has_value()) << read_all(child.stderr_fd);

  // The windows are created a moment after the guard; a loaded machine may
  // take seconds, so look until they all exist or the deadline passes.
  const auto window_info = [](const char* title) {
    const std::string command = "xwininfo -name '" + std::string(title) + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string info;
    if (pipe == nullptr) return info;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) info += buffer;
    pclose(pipe);
    return info;
  };
  const char* titles[] = {"Zembo", "Zembo Settings", "Zembo Dashboard"};
  std::map<std::string, std::string> infos;
  while (true) {
    bool all_exist = true;
    for (const char* title : titles) {
      infos[title] = window_info(title);
      all_exist = all_exist && infos[title].find("Map State:") != std::string::npos;
    }
    if (all_exist || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(100ms);
  }
  for (const char* title : titles) {
    EXPECT_NE(infos[title].find("Map State: IsUnMapped"), std::string::npos) << title << "\n" << infos[title];
  }
  kill(child.pid, SIGINT);
  EXPECT_EQ(wait_exit(child.pid, 20s), 0);
}

}  // namespace
}  // namespace zembo::app
