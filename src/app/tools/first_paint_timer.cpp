// Measuring aid, not part of Zembo: starts the executable given as the first
// argument (with the rest as its arguments), watches the display for the
// quick panel and prints the milliseconds from just before the process was
// started to the first time the panel shows more than one colour, that is
// the first frame with the page drawn in it. Then ends the program with
// SIGTERM. scripts/measure-start-time.sh runs it several times.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "src/app/tools/x_window_watch.h"

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    (void)std::fprintf(stderr, "usage: %s <zembo executable> [arguments...]\n", argv[0]);
    return 2;
  }
  const auto display = zembo::tools::connect_to_display();
  if (!display) return 2;
  xcb_connection_t* connection = display->connection;
  const xcb_window_t root = display->root;

  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn answers with the error number; it leaves errno alone.
  if (const int failure = posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ); failure != 0) {
    (void)std::fprintf(stderr, "cannot start %s: %s\n", argv[1], std::generic_category().message(failure).c_str());
    return 2;
  }
  int result = 1;
  bool shown = false;
  const auto deadline = started + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      (void)std::fprintf(stderr, "zembo ended before its quick panel was drawn\n");
      return 1;
    }
    auto panel = zembo::tools::find_shown_window(connection, root, "zembo", "Zembo");
    if (panel && !shown) {
      shown = true;
      // On the error output, so the script reads only the figure asked for.
      (void)std::fprintf(stderr, "shown after %.0f ms\n",
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    if (panel && zembo::tools::window_drawn(connection, *panel)) {
      const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
      (void)std::printf("%.0f\n", elapsed.count());
      result = 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (result != 0) (void)std::fprintf(stderr, "no quick panel drawn within 60 s\n");
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  xcb_disconnect(connection);
  return result;
}
