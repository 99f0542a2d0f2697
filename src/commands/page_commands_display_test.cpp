// The page commands through the real WebKit bridge on the test script's
// virtual display: a page calls them and reports what it received.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "command_bridge_pages/command_bridge_pages.h"
#include "config/page_assets.h"
#include "core/activity_engine/activity_engine.h"
#include "core/protect/scratch_folder_for_tests.h"
#include "core/scheduler/scheduler.h"
#include "core/storage/storage.h"
#include "core/time/local_time.h"
#include "src/commands/page_commands.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/state/zembo_state.h"

namespace zembo::commands {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Keyed by the report's `what`; a second report under the same key replaces the first. Reading a
// key that never arrived through `[]` gives an empty text, so a missing report fails its
// expectation below.
std::map<std::string, std::string> reports;  // main thread only

// Takes the pages' own "report" command and passes every other one to the real handler, so the
// answers under test come from handle_page_command. The reports need no result, hence the JSON
// text null.
std::optional<shell::CommandOutcome> handle(shell::AppHandle& app, const shell::PageCommand& command) {
  if (command.name == "report") {
    const auto args = nlohmann::json::parse(command.args_json);
    // Several windows report "loaded", so that key gets the window label: the settings window
    // becomes "loaded:settings". Other keys stay bare.
    reports[args.at("what").get<std::string>() + (args.at("what") == "loaded" ? ":" + command.window_label : "")] =
        args.at("detail").get<std::string>();
    return shell::CommandOutcome(std::string("null"));
  }
  return handle_page_command(app, command);
}

TEST(PageCommandsOnTheDesktop, ThePageGetsAnswersAndPlainTextsAndTheFolderOpenerOneArgumentAndTheUsersEnvironment) {
  zembo::testing::ScratchFolder folder;
  for (const char* name : {"home", "data", "config", "cache", "bin"})
    std::filesystem::create_directories(folder / name);
  // The XDG rules ask for a runtime directory that only its owner can enter, so its mode is set
  // explicitly. The variables must be in place before the application is built, because GLib keeps
  // the user directories it first looked up.
  std::filesystem::create_directories(folder / "runtime");
  ::chmod((folder / "runtime").c_str(), 0700);
  ::setenv("HOME", (folder / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
  ::setenv("LOCALAPPDATA", (folder / "data").c_str(), 1);
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // A stand-in folder opener that writes down its environment and the
  // arguments it was given, the arguments last.
  const std::filesystem::path opened = folder / "opened.txt";
  const std::filesystem::path environment = folder / "environment.txt";
  {
    // The inner block closes the file before anything runs it: the text is flushed by then, and
    // Linux refuses to execute a file still open for writing.
    std::ofstream script(folder / "bin" / "xdg-open");
    // The environment is written before opened.txt first appears, so once that file exists
    // environment.txt is complete. opened.txt is appended to: the argument count, then one line
    // per argument, so a second call would show up as further lines.
    script << "#!/bin/sh\nenv > '" << environment.string() << "'\necho \"$#\" >> '" << opened.string()
           << "'\nfor a in \"$@\"; do echo \"$a\" >> '" << opened.string() << "'; done\n";
  }
  ::chmod((folder / "bin" / "xdg-open").c_str(), 0755);
  ::setenv("PATH", ((folder / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);

  // What Zembo sets for WebKit is not the opener's: one of them the user
  // set themselves, and that reaches the opener as they set it.
  for (const char* added : {"Malloc", "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "GDK_GL", "JSC_useJIT"})
    ::unsetenv(added);
  ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "users-own", 1);

  shell::AppContext context{config::application_config(
                                config::page_assets_from(command_bridge_pages::page_files(),
                                                         command_bridge_pages::page_script_sha256_base64())),
                            config::page_permissions()};
  shell::AppBuilder builder;
  builder.page_command_handler(handle);
  auto built = platform::GtkApp::build(builder.take(), std::move(context));
  ASSERT_TRUE(built) << built.error();
  platform::GtkApp& app = **built;

  auto clock = std::make_shared<SystemWallClock>();
  auto storage = Storage::initialize(clock);
  ASSERT_TRUE(storage) << storage.error().display_text();
  Scheduler scheduler(storage->settings, storage->state, *clock);
  auto repository = ActivityRepository::initialize(storage->storage.app_paths().activity_db);
  ASSERT_TRUE(repository);
  auto engine = ActivityEngine::create(*repository, storage->settings.activity, clock->now_epoch_ms(),
                                       local_date_text(clock->now_epoch_ms()));
  ASSERT_TRUE(engine);
  // Copied now, because the storage is moved into the state below and the expectations still need
  // the path.
  const std::filesystem::path exports = storage->storage.app_paths().exports_dir;
  // Registered before the pages load, as start-up does.
  app.state().manage(std::make_shared<state::ZemboState>(clock, std::move(storage->storage), std::move(scheduler),
                                                         std::move(*engine)));
  ASSERT_TRUE(app.start([](shell::AppHandle&, const shell::RunEvent&) {}));

  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // opened.txt is waited for as well, since the opener is a separate process and can finish after
  // the pages have reported.
  while (!(reports.contains("loaded:settings") && reports.contains("loaded:quick") &&
           reports.contains("loaded:dashboard") && std::filesystem::exists(opened))) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pages did not report";
    // Handles whatever is pending without blocking; page commands reach `handle` from here. The
    // short sleep then keeps the wait from using a full core.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(reports.contains("error")) << reports["error"];
  EXPECT_THAT(reports["get_state"], StartsWith(R"(ok:{"status":)"));
  EXPECT_THAT(reports["get_state"], HasSubstr(R"("timers":[{"id":"blink")"));
  // The page sent `minutes` as the text "5"; the refusal reaches it as a plain string.
  EXPECT_EQ(reports["snooze_break"],
            "string:command snooze_break: invalid argument `minutes`: invalid type: string \"5\", expected u64");
  EXPECT_THAT(reports["export_activity"], StartsWith("ok:\"" + exports.string() + "/zembo-activity-"));
  EXPECT_EQ(reports["get_current_session"], "ok:null");

  // Give the stand-in a moment to finish writing.
  std::this_thread::sleep_for(200ms);
  std::ifstream written(opened);
  std::string count, argument, extra;
  std::getline(written, count);
  std::getline(written, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, exports.string());
  // A third line would mean a second argument or a second call.
  EXPECT_FALSE(std::getline(written, extra));

  // Zembo itself (and so its web process) runs with what it set.
  EXPECT_STREQ(std::getenv("Malloc"), "1");
  std::vector<std::string> seen;
  std::vector<std::string> zembos_own;
  std::ifstream seen_file(environment);
  for (std::string line; std::getline(seen_file, line);) {
    seen.push_back(line);
    // The `=` ends the name, so a longer variable with the same beginning is not counted.
    // WEBKIT_DISABLE_DMABUF_RENDERER is left out of this list because the user's value has to come
    // through.
    for (const char* added : {"Malloc=", "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR=", "GDK_GL=", "JSC_useJIT="}) {
      if (line.starts_with(added)) zembos_own.push_back(line);
    }
  }
  EXPECT_THAT(zembos_own, IsEmpty());
  EXPECT_THAT(seen, Contains("HOME=" + (folder / "home").string()));
  EXPECT_THAT(seen, Contains("WEBKIT_DISABLE_DMABUF_RENDERER=users-own"));
}

}  // namespace
}  // namespace zembo::commands
