// Page events when the web process's module fails the host: one WebKit
// cannot load, one of another version, and one that takes the events and
// never answers. Each is put in place as an upgrade would put it while
// Zembo runs, then the web process is ended: every listening page still
// gets every event, once and in order, and Zembo says once why it sends them
// as script calls. The build's own module, put in place the same way,
// keeps the messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/application_config.h"
#include "config/page_assets.h"
#include "config/page_permissions.h"
#include "fixture_pages/fixture_pages.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_page_bus.h"
#include "src/platform/gtk/gtk_window_host.h"
#include "src/platform/gtk/testing/fixture_page_reports.h"
#include "src/platform/gtk/testing/main_loop_pump.h"
#include "src/platform/gtk/web_extension/page_events_message.h"
#include "src/platform/gtk/web_extension_folder.h"

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

testing::FixturePageReports fixture;  // main thread only

std::optional<shell::CommandAnswer> fixture_commands(shell::AppHandle&, const shell::PageCommand& command) {
  return fixture.answer(command);
}

const char* const labels[] = {"quick", "settings", "dashboard"};

// What this process writes to its standard error while it lives.
class StandardErrorCapture {
 public:
  explicit StandardErrorCapture(const fs::path& file) : file_(file) {
    (void)std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int capture = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);
  }
  ~StandardErrorCapture() { restore(); }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // The lines written so far that start with `start`.
  std::vector<std::string> lines_starting(const std::string& start) const {
    (void)std::fflush(stderr);
    std::vector<std::string> found;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with(start)) found.push_back(line);
    }
    return found;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    (void)std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  fs::path file_;
  int saved_ = -1;
};

struct ModuleCase {
  const char* name;
  // The file put in place of the module; empty for a text that is no module.
  const char* file;
  // Why Zembo sends script calls instead, as it says it; empty when the
  // module keeps the messages.
  const char* why;
};

void PrintTo(const ModuleCase& module, std::ostream* out) { *out << module.name; }

class PageEventsModule : public ::testing::TestWithParam<ModuleCase> {
 protected:
  static void SetUpTestSuite() {
    if (app != nullptr) return;  // one program per process
    std::string root = "/tmp/zembo-page-events-test-XXXXXX";
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    folder = new fs::path(fs::path(root) / "web-extensions");
    fs::create_directories(fs::path(root) / "config");
    fs::create_directory(*folder);
    setenv("XDG_CONFIG_HOME", (fs::path(root) / "config").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // The web process starts with the build's own module.
    fs::copy_file(ZEMBO_MODULE_THIS_VERSION, *folder / page_events_extension_file);
    use_web_extension_folder_for_testing(*folder);

    shell::AppContext context{config::application_config(
                                  config::page_assets_from(zembo::fixture_pages::page_files(),
                                                           zembo::fixture_pages::page_script_sha256_base64())),
                              config::page_permissions()};
    shell::AppBuilder builder;
    builder.page_command_handler(fixture_commands);
    auto built = GtkApp::build(builder.take(), std::move(context));
    ASSERT_TRUE(built) << built.error();
    app = built->release();
    ASSERT_TRUE(app->start([](shell::AppHandle&, const shell::RunEvent&) {}));
    ASSERT_TRUE(app->window_host().page_views().event_extension_found());
    ASSERT_TRUE(pump_until([] { return fixture.declared_pages_loaded(); }, 30s)) << "the pages did not load";
  }

  // The program stays to the end of the process; its web process needs
  // nothing more from the folder.
  static void TearDownTestSuite() {
    if (folder != nullptr) fs::remove_all(folder->parent_path());
  }

  template <class Done>
  static bool pump_until(Done done, std::chrono::milliseconds limit) {
    return testing::pump_main_loop_until(done, limit);
  }

  // Puts `file` (or a text that is no module) where the web process loads
  // its module from, replacing the one there as an upgrade does.
  static void put_module(const char* file) {
    const fs::path next = *folder / "next";
    if (*file == '\0') {
      std::ofstream(next) << "not a module";
    } else {
      fs::copy_file(file, next, fs::copy_options::overwrite_existing);
    }
    fs::rename(next, *folder / page_events_extension_file);
  }

  // Ends the web process and waits for every page to load again in the one
  // that replaces it.
  static void end_web_process() {
    std::map<std::string, std::size_t> loads;
    for (const char* label : labels) loads[label] = fixture.details(label, "listen").size();
    // After the first restart each page may have a web process of its own.
    for (const char* label : labels) webkit_web_view_terminate_web_process(app->window_host().find(label)->view);
    ASSERT_TRUE(pump_until(
        [&] {
          for (const char* label : labels) {
            if (fixture.details(label, "listen").size() == loads[label]) return false;
          }
          return true;
        },
        30s))
        << "the pages did not load again";
  }

  // What each page was delivered after the first `skip` deliveries, without
  // the page's numbering: "<event> <payload>".
  static std::vector<std::string> delivered(const char* label, std::size_t skip) {
    std::vector<std::string> events;
    const auto seen = fixture.details(label, "delivered");
    for (std::size_t index = skip; index < seen.size(); ++index)
      events.push_back(seen[index].substr(seen[index].find(' ') + 1));
    return events;
  }

  // Sends `events` from another thread, as the engine loop does, and waits
  // for every page to take those it listens to (the limit of the
  // confirmation and more); answers what each page took.
  static std::map<std::string, std::vector<std::string>> send(
      const std::vector<std::pair<std::string, std::string>>& events) {
    const auto listened = static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [](const auto& event) { return event.first != "nobody_listens"; }));
    std::map<std::string, std::size_t> before;
    for (const char* label : labels) before[label] = fixture.details(label, "delivered").size();
    std::thread sender([&] {
      for (const auto& [name, payload] : events) EXPECT_TRUE(app->pages().emit(name, payload));
    });
    sender.join();
    const bool all = pump_until(
        [&] {
          for (const char* label : labels) {
            if (fixture.details(label, "delivered").size() < before[label] + listened) return false;
          }
          return true;
        },
        GtkPageBus::confirmation_limit + 20s);
    EXPECT_TRUE(all) << "not every page took the events";
    // Anything sent twice would come right after.
    pump_until([] { return false; }, 300ms);
    std::map<std::string, std::vector<std::string>> taken;
    for (const char* label : labels) taken[label] = delivered(label, before[label]);
    return taken;
  }

  static inline GtkApp* app = nullptr;
  static inline fs::path* folder = nullptr;
};

TEST_P(PageEventsModule, EveryListeningPageGetsEveryEventOnceAndInOrder) {
  const ModuleCase& module = GetParam();
  GtkPageBus& bus = app->page_bus();
  // Each case stands alone, in a process of its own or after another case:
  // the build's own module confirms in the web process that runs now.
  put_module(ZEMBO_MODULE_THIS_VERSION);
  ASSERT_NO_FATAL_FAILURE(end_web_process());
  bus.use_channel(GtkPageBus::Channel::extension_message);
  StandardErrorCapture capture(folder->parent_path() / "stderr.txt");
  for (const auto& [label, taken] : send({{"ping", "0"}})) {
    EXPECT_EQ(taken, (std::vector<std::string>{"ping 0"})) << label;
  }
  EXPECT_EQ(bus.channel(), GtkPageBus::Channel::extension_message);

  put_module(module.file);
  ASSERT_NO_FATAL_FAILURE(end_web_process());
  for (const auto& [label, taken] :
       send({{"ping", "1"}, {"nobody_listens", "0"}, {"tick", R"({"n":2})"}, {"ping", R"("3")"}})) {
    EXPECT_EQ(taken, (std::vector<std::string>{"ping 1", R"(tick {"n":2})", R"(ping "3")"})) << label;
  }
  const bool kept = *module.why == '\0';
  EXPECT_EQ(bus.channel(), kept ? GtkPageBus::Channel::extension_message : GtkPageBus::Channel::script_call);
  for (const char* label : labels) {
    EXPECT_EQ(bus.extension_confirmed(app->window_host().find(label)->view_id), kept) << label;
  }

  // Another web process later, with the same module: the events still come,
  // and Zembo has told why once.
  ASSERT_NO_FATAL_FAILURE(end_web_process());
  for (const auto& [label, taken] : send({{"tick", "4"}})) {
    EXPECT_EQ(taken, (std::vector<std::string>{"tick 4"})) << label;
  }
  const std::vector<std::string> lines = capture.lines_starting("Zembo: page events go as script calls");
  if (kept) {
    EXPECT_TRUE(lines.empty()) << lines.front();
  } else {
    EXPECT_EQ(lines, std::vector<std::string>{std::string("Zembo: page events go as script calls: ") + module.why});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, PageEventsModule,
    ::testing::Values(ModuleCase{"ThisVersion", ZEMBO_MODULE_THIS_VERSION, ""},
                      ModuleCase{"AnotherVersion", ZEMBO_MODULE_ANOTHER_VERSION,
                                 "the web process has no page-event module of this version"},
                      ModuleCase{"NotLoadable", "", "the web process has no page-event module of this version"},
                      ModuleCase{"TakesEventsAndNeverAnswers", ZEMBO_MODULE_DROPPING,
                                 "the page-event module did not confirm a delivery in time"}),
    [](const ::testing::TestParamInfo<ModuleCase>& tried) { return std::string(tried.param.name); });

}  // namespace
}  // namespace zembo::platform
