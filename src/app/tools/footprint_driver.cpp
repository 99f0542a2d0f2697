// Measuring aid, not part of Zembo: runs the host as Zembo does (the three
// declared windows hidden, the embedded pages) and sends one state event a
// second to every page, so scripts/measure-footprint.sh can read the memory
// and CPU of the whole process tree. Prints when the first page command
// arrived, counted from the process start.
//
// With "--engine" the state events come from the real engine loop instead
// (scheduler, storage and activity engine on a private data folder, the X11
// probe), and the loop thread's id is printed so its own CPU can be read.
// With "--events-per-second N" the state events come N times a second, so
// the cost of one delivery stands out from the process tree's resting cost.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/time/local_time.h"
#include "src/app/app_context_thread.h"
#include "src/app_windows/desktop_probe_access.h"
#include "src/engine/engine_loop.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/x11/x11_desktop_probe.h"
#include "src/state/zembo_state.h"

namespace {

double seconds_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 22) {
      start_ticks = std::stoull(field);
      break;
    }
  }
  std::ifstream uptime_file("/proc/uptime");
  double uptime = 0;
  uptime_file >> uptime;
  return uptime - static_cast<double>(start_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool first_command_seen = false;
int tick = 0;

std::optional<zembo::shell::CommandAnswer> note_first_command(zembo::shell::AppHandle&,
                                                              const zembo::shell::PageCommand& command) {
  if (!first_command_seen) {
    first_command_seen = true;
    (void)std::printf("first page command %s from %s after %.0f ms\n", command.name.c_str(),
                      command.window_label.c_str(), seconds_since_process_start() * 1000.0);
    (void)std::fflush(stdout);
  }
  return std::nullopt;
}

gboolean send_state(gpointer data) {
  auto* app = static_cast<zembo::platform::GtkApp*>(data);
  const long long now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  ++tick;
  // Shaped like a runtime snapshot with four timers.
  std::string timers;
  for (const char* id : {"blink", "lookaway", "posture", "walk"}) {
    if (!timers.empty()) timers += ",";
    timers += std::string(R"({"id":")") + id + R"(","name":")" + id +
              R"(","enabled":true,"priority":1,"intervalSecs":1200,"durationSecs":20,"remainingSecs":)" +
              std::to_string(1200 - tick % 1200) +
              R"(,"progress":0.5,"accent":"mint","guidance":"Look far away","snoozed":false,"bundledInto":null})";
  }
  (void)app->pages().emit(
      "state_changed",
      R"({"status":"Protecting your focus","paused":false,"pauseLabel":null,"idleSecs":0,"scheduleActive":true,"timers":[)" +
          timers +
          R"(],"warning":null,"activeBreak":null,"quietRemainingSecs":0,"priorityShieldBreakId":null,"nowEpochMs":)" +
          std::to_string(now) + "}");
  return G_SOURCE_CONTINUE;
}

// A private data folder, the core and the shared state as start-up makes
// them, then the engine loop on a thread whose id is printed.
bool start_engine(zembo::shell::AppHandle& app) {
  std::string folder = "/tmp/zembo-footprint-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return false;
  // NOLINTBEGIN(concurrency-mt-unsafe): before the engine thread starts
  ::setenv("LOCALAPPDATA", folder.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  // NOLINTEND(concurrency-mt-unsafe)
  auto clock = std::make_shared<zembo::SystemWallClock>();
  auto storage = zembo::Storage::initialize(clock);
  if (!storage) return false;
  auto repository = zembo::ActivityRepository::initialize(storage->storage.app_paths().activity_db);
  if (!repository) return false;
  const std::int64_t now = zembo::now_epoch_ms();
  auto activity = zembo::ActivityEngine::create(std::move(*repository), storage->settings.activity, now,
                                                zembo::local_date_text(now));
  if (!activity) return false;
  zembo::Scheduler scheduler(storage->settings, storage->state, *clock);
  auto state = std::make_shared<zembo::state::ZemboState>(clock, std::move(storage->storage), std::move(scheduler),
                                                          std::move(*activity));
  app.state().manage(state);
  auto probe = zembo::platform::x11::make_x11_desktop_probe();
  if (!probe) return false;
  std::shared_ptr<zembo::platform::DesktopProbe> shared_probe = std::move(*probe);
  (void)shared_probe->start_foreground_monitor();
  zembo::app_windows::register_desktop_probe(app, shared_probe);
  std::thread([&app, shared_probe] {
    (void)std::printf("engine loop thread %ld\n", static_cast<long>(::syscall(SYS_gettid)));
    (void)std::fflush(stdout);
    zembo::engine::engine_loop(app, {.probe = shared_probe});
  }).detach();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool with_engine = false;
  unsigned events_per_second = 1;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--engine") == 0) {
      with_engine = true;
    } else if (std::strcmp(argv[index], "--events-per-second") == 0 && index + 1 < argc) {
      events_per_second = static_cast<unsigned>(std::max(1L, std::strtol(argv[++index], nullptr, 10)));
    }
  }
  (void)std::printf("main entered after %.0f ms\n", seconds_since_process_start() * 1000.0);
  zembo::app::ContextBuild context = zembo::app::build_context_on_large_stack(zembo::app::build_app_context);
  if (!context.context) {
    (void)std::fprintf(stderr, "%s\n", context.error.c_str());
    return 1;
  }
  zembo::shell::AppBuilder builder;
  builder.page_command_handler(note_first_command);
  auto app = zembo::platform::GtkApp::build(builder.take(), std::move(*context.context));
  if (!app) {
    (void)std::fprintf(stderr, "%s\n", app.error().c_str());
    return 1;
  }
  (void)std::printf("host built after %.0f ms\n", seconds_since_process_start() * 1000.0);
  if (!with_engine) {
    if (events_per_second == 1) {
      g_timeout_add_seconds(1, send_state, app->get());
    } else {
      g_timeout_add(1000 / events_per_second, send_state, app->get());
    }
  }
  (*app)->run([with_engine](zembo::shell::AppHandle& handle, const zembo::shell::RunEvent& event) {
    if (event.kind == zembo::shell::RunEvent::Kind::ready) {
      if (with_engine && !start_engine(handle)) (void)std::fprintf(stderr, "the engine could not start\n");
      (void)std::printf("declared windows created after %.0f ms\n", seconds_since_process_start() * 1000.0);
      (void)std::fflush(stdout);
    }
  });
}
