// The host on a real X server (the test script's Xvfb with openbox): pages
// served from a fixture front end, commands, events, the policy, window
// operations and desktop services.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "config/page_assets.h"
#include "fixture_pages/fixture_pages.h"
#include "src/platform/gtk/autostart_service.h"
#include "src/platform/gtk/clipboard_service.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/process_info.h"

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;

struct Report {
  std::string label;
  std::string what;
  std::string detail;
};

std::vector<Report> reports;         // main thread only
std::vector<std::string> loaded;     // labels whose fixture finished
std::vector<shell::RunEvent::Kind> run_events;

std::optional<shell::CommandAnswer> fixture_commands(shell::AppHandle&, const shell::PageCommand& command) {
  const nlohmann::json args = nlohmann::json::parse(command.args_json);
  if (command.name == "report") {
    reports.push_back({command.window_label, args.at("what"), args.at("detail")});
    return std::string("null");
  }
  if (command.name == "fixture_loaded") {
    loaded.push_back(command.window_label);
    return std::string("null");
  }
  if (command.name == "echo") return command.args_json;
  if (command.name == "fail") return std::unexpected(std::string("Unknown break: x"));
  return std::nullopt;
}

std::string temporary_folder(const char* name) {
  std::string pattern = "/tmp/zembo-host-test-" + std::string(name) + "-XXXXXX";
  return mkdtemp(pattern.data());
}

class GtkHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("XDG_CONFIG_HOME", temporary_folder("config").c_str(), 1);
    shell::AppContext context{
        config::application_config(config::page_assets_from(zembo::fixture_pages::page_files(),
                                                            zembo::fixture_pages::page_script_sha256_base64())),
        config::page_permissions()};
    shell::AppBuilder builder;
    builder.service(std::make_unique<ClipboardService>())
        .service(std::make_unique<AutostartService>(std::vector<std::string>{"--autostart"}))
        .page_command_handler(fixture_commands);
    auto built = GtkApp::build(builder.take(), std::move(context));
    ASSERT_TRUE(built) << built.error();
    app = built->release();
    auto started = app->start([](shell::AppHandle&, const shell::RunEvent& event) { run_events.push_back(event.kind); });
    ASSERT_TRUE(started) << started.error();
  }

  // Runs the event loop until `done` holds or the time is up.
  template <class Done>
  static bool pump_until(Done done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  static bool has_loaded(std::string_view label) {
    return std::find(loaded.begin(), loaded.end(), label) != loaded.end();
  }
  static std::vector<std::string> details(std::string_view label, std::string_view what) {
    std::vector<std::string> found;
    for (const Report& report : reports) {
      if (report.label == label && report.what == what) found.push_back(report.detail);
    }
    return found;
  }
  static void wait_for_declared_pages() {
    ASSERT_TRUE(pump_until([] { return has_loaded("quick") && has_loaded("settings") && has_loaded("dashboard"); }))
        << "the declared pages did not finish loading";
  }

  static inline GtkApp* app = nullptr;
};

TEST_F(GtkHost, DeclaredWindowsLoadTheirPagesHidden) {
  wait_for_declared_pages();
  EXPECT_EQ(app->windows().window_labels(), (std::vector<std::string>{"quick", "settings", "dashboard"}));
  for (const char* label : {"quick", "settings", "dashboard"}) {
    EXPECT_FALSE(app->windows().is_visible(label).value()) << label;
    EXPECT_EQ(details(label, "frozen"), std::vector<std::string>{"true " + std::string(label)});
    EXPECT_TRUE(details(label, "error").empty()) << details(label, "error").front();
  }
  EXPECT_EQ(run_events, std::vector<shell::RunEvent::Kind>{shell::RunEvent::Kind::ready});
}

TEST_F(GtkHost, CommandsAnswerValuesAndTextsUnknownNamesAreRefused) {
  wait_for_declared_pages();
  for (const char* label : {"quick", "settings", "dashboard"}) {
    EXPECT_EQ(details(label, "unknown"), std::vector<std::string>{"string:command no_such_command not found"});
    EXPECT_EQ(details(label, "fail"), std::vector<std::string>{"string:Unknown break: x"});
    EXPECT_EQ(details(label, "echo"), std::vector<std::string>{R"({"a":[1,"x"],"b":null})"});
  }
}

TEST_F(GtkHost, EventsReachEveryListeningPageHiddenOnesIncluded) {
  wait_for_declared_pages();
  const std::string payload = R"({"n":1,"text":"</script>\"'`${x}"})";
  // Sent from another thread, as the engine loop does.
  std::thread sender([&] { ASSERT_TRUE(app->pages().emit("ping", payload)); });
  sender.join();
  ASSERT_TRUE(pump_until([] {
    return !details("quick", "pong").empty() && !details("settings", "pong").empty() &&
           !details("dashboard", "pong").empty();
  }));
  for (const char* label : {"quick", "settings", "dashboard"}) {
    EXPECT_EQ(details(label, "pong"), std::vector<std::string>{payload}) << label;
  }
  // An event nobody listens to goes nowhere and breaks nothing.
  EXPECT_TRUE(app->pages().emit("nobody_listens", "null"));
}

TEST_F(GtkHost, PolicyBlocksInlineScriptFetchNavigationAndNewWindows) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 4), 0);
  socklen_t length = sizeof address;
  getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);

  shell::WindowOptions options;
  options.label = "warning";
  options.page_address = "index.html#/csp?port=" + std::to_string(port);
  options.visible = false;
  ASSERT_TRUE(app->windows().build_window(options));
  ASSERT_TRUE(pump_until([] { return has_loaded("warning"); }));

  EXPECT_EQ(details("warning", "inline"), std::vector<std::string>{"blocked"});
  EXPECT_EQ(details("warning", "eval"), std::vector<std::string>{"blocked"});
  EXPECT_EQ(details("warning", "fetch"), std::vector<std::string>{"blocked"});
  EXPECT_FALSE(details("warning", "violation").empty());
  EXPECT_EQ(details("warning", "window.open"), std::vector<std::string>{"refused"});
  ASSERT_TRUE(pump_until([] { return !details("warning", "navigation").empty(); }));
  EXPECT_EQ(details("warning", "navigation"),
            std::vector<std::string>{"still zembo://app/index.html#/csp?port=" + std::to_string(port)});
  EXPECT_EQ(app->windows().window_labels().size(), 4u) << "no window was opened";
  EXPECT_LT(accept(server, nullptr, nullptr), 0) << "the page reached the loopback server";
  close(server);
}

TEST_F(GtkHost, PageHidesItsOwnWindowOnlyWhereGranted) {
  for (const char* label : {"overlay-5", "main"}) {
    shell::WindowOptions options;
    options.label = label;
    options.page_address = "index.html#/hide";
    options.inner_size = {300, 200};
    options.visible = true;
    ASSERT_TRUE(app->windows().build_window(options));
  }
  ASSERT_TRUE(pump_until([] { return has_loaded("overlay-5") && has_loaded("main"); })) << [] {
    std::string seen;
    for (const Report& report : reports) seen += report.label + " " + report.what + " " + report.detail + "\n";
    return seen;
  }();
  EXPECT_EQ(details("overlay-5", "hide"), std::vector<std::string>{"done"});
  EXPECT_FALSE(app->windows().is_visible("overlay-5").value());
  EXPECT_EQ(details("main", "hide"), std::vector<std::string>{R"(refused:window.hide not allowed on window "main")"});
  EXPECT_TRUE(app->windows().is_visible("main").value());
  EXPECT_EQ(details("main", "listen"), std::vector<std::string>{R"(refused:event.listen not allowed on window "main")"});
  EXPECT_EQ(details("overlay-5", "listen"), std::vector<std::string>{"accepted"});
  // Commands stay open to every page of ours, covered by a pattern or not.
  EXPECT_EQ(details("main", "echo"), std::vector<std::string>{R"({"a":[1,"x"],"b":null})"});
}

TEST_F(GtkHost, WindowCallsFromAnotherThreadRunInOrderOnTheMainThread) {
  wait_for_declared_pages();
  std::atomic<bool> done{false};
  shell::Result<shell::PhysicalSize> size = std::unexpected(std::string("not asked"));
  shell::Result<std::vector<shell::Monitor>> monitors = std::unexpected(std::string("not asked"));
  shell::Result<bool> visible = std::unexpected(std::string("not asked"));
  std::thread caller([&] {
    EXPECT_TRUE(app->windows().set_position("settings", {100, 120}));
    EXPECT_TRUE(app->windows().show("settings"));
    visible = app->windows().is_visible("settings");  // waits behind the posted show
    size = app->windows().outer_size("settings");
    monitors = app->windows().monitors();
    EXPECT_TRUE(app->windows().hide("settings"));
    EXPECT_FALSE(app->windows().has_window("nope"));
    EXPECT_TRUE(app->windows().focus("nope"));  // posted: the caller is not told
    done = true;
  });
  ASSERT_TRUE(pump_until([&] { return done.load(); }));
  caller.join();
  ASSERT_TRUE(visible);
  EXPECT_TRUE(*visible);
  ASSERT_TRUE(size);
  EXPECT_GE(size->width, 980);
  EXPECT_GE(size->height, 720);
  ASSERT_TRUE(monitors);
  ASSERT_FALSE(monitors->empty());
  EXPECT_EQ(monitors->front().geometry, (shell::PhysicalRect{0, 0, 1920, 1080}));
  pump_until([] { return false; }, 200ms);
  EXPECT_FALSE(app->windows().is_visible("settings").value());
  // On the main thread a call on a missing window answers at once.
  EXPECT_EQ(app->windows().show("nope").error(), "window not found: nope");
}

TEST_F(GtkHost, ClipboardAndStartAtSignIn) {
  ASSERT_TRUE(app->desktop().write_clipboard_text("Zembo diagnostics ✓"));
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Zembo diagnostics ✓");
  g_free(text);

  ASSERT_TRUE(app->desktop().set_autostart(true));
  EXPECT_TRUE(app->desktop().autostart_enabled().value());
  const auto entry = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "autostart/com.dunmo.zembo.desktop";
  std::ifstream in(entry);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("\nExec=\"" + executable_path().string() + "\" --autostart\n"), std::string::npos) << content;
  ASSERT_TRUE(app->desktop().set_autostart(false));
  EXPECT_FALSE(app->desktop().autostart_enabled().value());
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(app->desktop().set_autostart(false)) << "removing a missing entry is no failure";

  EXPECT_EQ(app->desktop().show_review_notice({}, nullptr).error(), "notification service is not registered");
}

TEST_F(GtkHost, TrayIconFromIdsAndTexts) {
  shell::TrayIconOptions options;
  options.id = "zembo-tray";
  options.icon = {32, 32, std::vector<std::uint8_t>(app->context().config.default_window_icon.rgba.begin(),
                                                 app->context().config.default_window_icon.rgba.end())};
  options.tooltip = "Zembo - Protecting your focus";
  options.menu = {shell::TrayMenuEntry::item("open", "Open Zembo"), shell::TrayMenuEntry::separator_line(),
               shell::TrayMenuEntry::sub("Pause Breaks", {shell::TrayMenuEntry::item("pause-15", "15 minutes")}),
               shell::TrayMenuEntry::item("quit", "Exit")};
  ASSERT_TRUE(app->build_tray(options));
  EXPECT_FALSE(app->build_tray(options)) << "one icon per id";
  EXPECT_TRUE(app->desktop().set_tray_tooltip("zembo-tray", "Zembo - 3 session review(s) pending"));
  EXPECT_FALSE(app->desktop().set_tray_tooltip("other", "x"));

  shell::TrayIconOptions no_icon = options;
  no_icon.id = "no-icon";
  no_icon.icon = {};
  EXPECT_EQ(app->build_tray(no_icon).error(), "app icon missing");
}

TEST_F(GtkHost, ScreenshotOfTheDeclaredWindows) {
  wait_for_declared_pages();
  const std::filesystem::path out = ZEMBO_SCREENSHOT_DIR;
  std::filesystem::create_directories(out);
  // Laid out side by side so one picture shows all three pages.
  ASSERT_TRUE(app->windows().set_position("quick", {0, 0}));
  ASSERT_TRUE(app->windows().set_position("settings", {430, 0}));
  ASSERT_TRUE(app->windows().set_position("dashboard", {740, 300}));
  for (const char* label : {"quick", "settings", "dashboard"}) ASSERT_TRUE(app->windows().show(label));
  pump_until([] { return false; }, 1500ms);
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  ASSERT_NE(shot, nullptr);
  const std::string file = (out / "declared-windows.png").string();
  EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(shot);
  std::printf("screenshot: %s\n", file.c_str());
}

}  // namespace
}  // namespace zembo::platform
