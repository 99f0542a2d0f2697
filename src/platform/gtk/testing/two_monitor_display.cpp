/*
 * Starts a private Xorg with the dummy driver, sets two outputs side by side and runs openbox on
 * it. start() goes in steps that build on each other, polling until each has taken effect; when it
 * fails part-way it leaves what it began, for stop() to clear. The xcb connection in holder_ is
 * kept open because the server, started with -terminate, exits when its last client leaves.
 */
#include "src/platform/gtk/testing/two_monitor_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace zembo::platform::testing {
namespace {

using namespace std::chrono_literals;

// Virtual is 3840 by 1080 to fit two 1920 by 1080 outputs beside each other.
constexpr const char* server_config = R"(Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "m0"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "s0"
  Device "dummy"
  Monitor "m0"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
)";

pid_t spawn(const std::vector<std::string>& argv, const std::string& display) {
  const pid_t child = ::fork();
  // Also the way out when fork fails: the caller gets -1, which end() ignores.
  if (child != 0) return child;
  // Nothing of the caller's output is kept open by a server that outlives it.
  const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ::dup2(quiet, STDOUT_FILENO);
  ::dup2(quiet, STDERR_FILENO);
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// The guard matters because kill() with 0 or -1 would signal a whole group of processes or nearly
// all of them. Waiting reaps the child, and -1 makes a second call do nothing.
void end(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace

bool TwoMonitorDisplay::run(const std::string& command) const {
  // In a pipeline DISPLAY reaches the first command, while the redirect and the exit status belong
  // to the last.
  const std::string line = "DISPLAY=" + name_ + " " + command + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

bool TwoMonitorDisplay::start() {
  if (std::system("command -v Xorg >/dev/null 2>&1 && command -v xrandr >/dev/null 2>&1") != 0) {
    error_ = "Xorg or xrandr is not installed (xserver-xorg-core, xserver-xorg-video-dummy, x11-xserver-utils)";
    return false;
  }
  std::string pattern = "/tmp/zembo-two-monitors-XXXXXX";
  folder_ = ::mkdtemp(pattern.data());
  std::ofstream(folder_ / "xorg.conf") << server_config;

  int number = 60;
  for (; number < 100; ++number) {
    const std::string n = std::to_string(number);
    if (!std::filesystem::exists("/tmp/.X" + n + "-lock") && !std::filesystem::exists("/tmp/.X11-unix/X" + n)) break;
  }
  name_ = ":" + std::to_string(number);
  server_ = spawn({"Xorg", name_, "-terminate", "-nolisten", "tcp", "-config", (folder_ / "xorg.conf").string(),
                   "-logfile", (folder_ / "xorg.log").string()},
                  "");
  bool up = false;
  // Up to 100 tries, 100 ms apart, so about 10 seconds. xcb_connect() gives an object back even on
  // failure, so each failed one is disconnected.
  for (int i = 0; i < 100 && !up; ++i) {
    std::this_thread::sleep_for(100ms);
    holder_ = xcb_connect(name_.c_str(), nullptr);
    up = xcb_connection_has_error(holder_) == 0;
    if (!up) {
      xcb_disconnect(holder_);
      holder_ = nullptr;
    }
  }
  if (!up) {
    error_ = "the private X server did not start; see " + (folder_ / "xorg.log").string();
    return false;
  }
  run("xrandr --addmode DUMMY1 1920x1080");
  bool two = false;
  for (int i = 0; i < 20 && !two; ++i) {
    run("xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --primary --output DUMMY1 --mode 1920x1080 --pos 1920x0");
    two = run("xrandr --listactivemonitors | head -n1 | grep -qx 'Monitors: 2'");
    if (!two) std::this_thread::sleep_for(200ms);
  }
  if (!two) {
    error_ = "the private X server did not show two monitors";
    return false;
  }
  window_manager_ = spawn({"openbox", "--sm-disable"}, name_);
  for (int i = 0; i < 50; ++i) {
    if (run("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'")) return true;
    std::this_thread::sleep_for(100ms);
  }
  error_ = "openbox did not start on the private X server";
  return false;
}

// Lets the server go without a signal: once its last client has left, -terminate ends it. Its pid
// is forgotten, so a later stop() only removes the folder.
void TwoMonitorDisplay::release() {
  end(window_manager_);
  if (holder_ != nullptr) xcb_disconnect(holder_);
  holder_ = nullptr;
  server_ = -1;
}

void TwoMonitorDisplay::stop() {
  end(window_manager_);
  if (holder_ != nullptr) xcb_disconnect(holder_);
  holder_ = nullptr;
  end(server_);
  // Removed after the server has been ended, as its config and log are in there.
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }
}

}  // namespace zembo::platform::testing
