// Measuring aid, not part of Zembo: starts the executable given after the
// count (with the rest as its arguments) and watches the display for the
// heads-up window. Each time the window is shown it prints one line: the
// wall-clock time in epoch milliseconds at which the window became viewable
// and at which it first showed a drawn page. After `count` showings it ends
// the program with SIGTERM. scripts/measure-heads-up.sh pairs the lines with
// the warnings in Zembo's event journal.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "src/app/tools/x_window_watch.h"

extern char** environ;

namespace {

long long epoch_ms_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    (void)std::fprintf(stderr, "usage: %s <count> <zembo executable> [arguments...]\n", argv[0]);
    return 2;
  }
  int count = 0;
  if (const std::string_view text = argv[1];
      std::from_chars(text.data(), text.data() + text.size(), count).ec != std::errc{} || count < 1) {
    (void)std::fprintf(stderr, "not a count of warnings: %s\n", argv[1]);
    return 2;
  }
  const auto display = zembo::tools::connect_to_display();
  if (!display) return 2;
  xcb_connection_t* connection = display->connection;
  const xcb_window_t root = display->root;

  pid_t pid = 0;
  // posix_spawn answers with the error number; it leaves errno alone.
  if (const int failure = posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ); failure != 0) {
    (void)std::fprintf(stderr, "cannot start %s: %s\n", argv[2], std::generic_category().message(failure).c_str());
    return 2;
  }
  int seen = 0;
  std::optional<long long> shown_at;
  bool drawn = false;
  // A warning comes at most every minute or so; allow a few minutes each.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3 * count + 2);
  while (seen < count && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      (void)std::fprintf(stderr, "zembo ended after %d heads-up showings\n", seen);
      return 1;
    }
    const auto window = zembo::tools::find_shown_window(connection, root, "zembo", "Zembo break heads-up");
    if (!window) {
      if (shown_at && !drawn) (void)std::fprintf(stderr, "the heads-up was hidden before it was drawn\n");
      shown_at.reset();
      drawn = false;
    } else if (!shown_at) {
      shown_at = epoch_ms_now();
    }
    if (window && !drawn && zembo::tools::window_drawn(connection, *window)) {
      drawn = true;
      ++seen;
      (void)std::printf("%lld %lld\n", *shown_at, epoch_ms_now());
      (void)std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const int result = seen == count ? 0 : 1;
  if (result != 0) (void)std::fprintf(stderr, "saw %d of %d heads-up showings\n", seen, count);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  xcb_disconnect(connection);
  return result;
}
