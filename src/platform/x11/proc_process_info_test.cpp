#include "src/platform/x11/proc_process_info.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace zembo::platform::x11 {
namespace {

namespace fs = std::filesystem;

TEST(ProcProcessInfoTest, ReadsTheImageOfAProcess) {
  ProcProcessInfo processes;
  EXPECT_EQ(processes.own_process_id(), static_cast<ProcessId>(::getpid()));
  EXPECT_EQ(processes.process_image_path(processes.own_process_id()), fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(processes.process_image_path(0), std::nullopt);
  EXPECT_EQ(processes.process_image_path(4'000'000'000u), std::nullopt);
}

TEST(ProcProcessInfoTest, AnImageRemovedWhileItRunsKeepsItsPath) {
  const fs::path folder = fs::temp_directory_path() / ("zembo-proc-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path image = folder / "zembo-sleeper";
  fs::copy_file("/bin/sleep", image);

  char name[] = "zembo-sleeper";
  char seconds[] = "60";
  char* argv[] = {name, seconds, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, image.c_str(), nullptr, nullptr, argv, environ), 0);
  fs::remove_all(folder);

  ProcProcessInfo processes;
  EXPECT_EQ(processes.process_image_path(static_cast<ProcessId>(pid)), image.string());
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace zembo::platform::x11
