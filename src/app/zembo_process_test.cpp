// The zembo executable as a process: failed start, second start, racing
// starts, signals. Runs on the test script's virtual display; every start
// gets private home, data, config, cache and runtime folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "src/app/testing/zembo_process.h"
#include "src/platform/gtk/single_instance_guard.h"

namespace zembo::app {
namespace {

using namespace std::chrono_literals;

using testing::PrivateFolders;
using testing::ZemboProcess;

ZemboProcess start_zembo(const PrivateFolders& folders, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& changes = {},
                         const std::string& working_directory = {}) {
  return ZemboProcess::start(ZEMBO_EXECUTABLE, folders, arguments, changes, working_directory);
}

TEST(ZemboProcess, WithoutADisplayItEndsWith101AndTheReason) {
  const PrivateFolders folders = PrivateFolders::create("nodisplay");
  ZemboProcess child = start_zembo(folders, {}, {{"DISPLAY", ""}});
  EXPECT_EQ(child.wait_exit(30s), 101);
  const std::string error = child.error_output();
  EXPECT_TRUE(error.starts_with("error while building Zembo: ")) << error;
}

TEST(ZemboProcess, ALaterStartHandsOverItsArgumentsAndEndsWithZero) {
  const PrivateFolders folders = PrivateFolders::create("handover");
  setenv("XDG_RUNTIME_DIR", folders.runtime.c_str(), 1);
  // This test process plays the running instance.
  std::promise<platform::InstanceHandover> received;
  platform::SingleInstanceGuard guard(platform::SingleInstanceGuard::HandoverCallback(
      [&](platform::InstanceHandover handover) { received.set_value(std::move(handover)); }));
  auto claimed = guard.claim("com.dunmo.zembo", {{"first"}, "/"}, [](std::function<void()> task) { task(); });
  ASSERT_TRUE(claimed) << claimed.error();
  ASSERT_FALSE(claimed->end_process);

  const std::string cwd = folders.home.string();
  ZemboProcess child = start_zembo(folders, {"--settings", "with space"}, {}, cwd);
  EXPECT_EQ(child.wait_exit(30s), 0) << child.error_output();
  auto handover = received.get_future();
  ASSERT_EQ(handover.wait_for(10s), std::future_status::ready);
  const platform::InstanceHandover got = handover.get();
  EXPECT_EQ(got.arguments, (std::vector<std::string>{ZEMBO_EXECUTABLE, "--settings", "with space"}));
  EXPECT_EQ(got.working_directory, cwd);
  EXPECT_FALSE(std::filesystem::exists(folders.data_dir())) << "a start that hands over opens no data folder";
}

TEST(ZemboProcess, FiveRacingStartsLeaveOneInstanceThatEndsOnSigterm) {
  const PrivateFolders folders = PrivateFolders::create("race");
  std::vector<ZemboProcess> children;
  for (int i = 0; i < 5; ++i) children.push_back(start_zembo(folders, {"--autostart"}));

  // Four hand over and end; wait for them, then the fifth must still run.
  std::map<pid_t, int> ended;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (ended.size() < 4 && std::chrono::steady_clock::now() < deadline) {
    for (ZemboProcess& child : children) {
      if (ended.contains(child.pid())) continue;
      if (auto code = child.wait_exit(0ms)) ended[child.pid()] = *code;
    }
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(500ms);
  std::vector<ZemboProcess*> running;
  int handed_over = 0;
  for (ZemboProcess& child : children) {
    if (!ended.contains(child.pid())) {
      if (auto code = child.wait_exit(0ms)) {
        ADD_FAILURE() << "a start ended late with " << *code << ": " << child.error_output();
      } else {
        running.push_back(&child);
      }
      continue;
    }
    EXPECT_EQ(ended[child.pid()], 0) << child.error_output();
    ++handed_over;
  }
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(handed_over, 4);

  // A logout's SIGTERM is an exit request: the instance ends with 0.
  running.front()->signal(SIGTERM);
  EXPECT_EQ(running.front()->wait_exit(20s), 0);
}

TEST(ZemboProcess, StartsWithTheDeclaredWindowsHidden) {
  const PrivateFolders folders = PrivateFolders::create("windows");
  ZemboProcess child = start_zembo(folders, {"--autostart"});
  // The socket appears once the guard is set up; the windows follow.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!std::filesystem::exists(folders.runtime / "com.dunmo.zembo.sock") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(child.running()) << child.error_output();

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
  child.signal(SIGINT);
  EXPECT_EQ(child.wait_exit(20s), 0);
}

}  // namespace
}  // namespace zembo::app
