// The host on a real X server (the test script's Xvfb with openbox): pages
// served from a fixture front end, commands, events, the policy, window
// operations and desktop services, each checked where the desktop sees it:
// window properties on the X server, pointer input through XTest, an XEmbed
// tray, a notification daemon and a desktop portal on the session bus.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "config/page_assets.h"
#include "fixture_pages/fixture_pages.h"
#include "src/platform/gtk/autostart_service.h"
#include "src/platform/gtk/clipboard_service.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_page_bus.h"
#include "src/platform/gtk/gtk_window_host.h"
#include "src/platform/gtk/notification_service.h"
#include "src/platform/gtk/process_info.h"
#include "src/platform/gtk/testing/fixture_page_reports.h"
#include "src/platform/gtk/testing/gtk_x_window.h"
#include "src/platform/gtk/testing/loopback_page_server.h"
#include "src/platform/gtk/testing/main_loop_pump.h"
#include "src/platform/gtk/testing/page_script.h"
#include "src/platform/gtk/testing/stand_in_desktop_portal.h"
#include "src/platform/gtk/testing/stand_in_notification_service.h"
#include "src/platform/gtk/testing/web_processes.h"
#include "src/platform/gtk/testing/x_test_client.h"
#include "src/platform/gtk/testing/xembed_tray_host.h"

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;

testing::FixturePageReports fixture;  // main thread only
std::vector<shell::RunEvent::Kind> run_events;
std::vector<shell::TrayIconEvent> tray_events;
std::vector<std::string> main_thread_failures;  // main thread only

std::optional<shell::CommandAnswer> fixture_commands(shell::AppHandle&, const shell::PageCommand& command) {
  return fixture.answer(command);
}

std::string temporary_folder(const char* name) {
  std::string pattern = "/tmp/zembo-host-test-" + std::string(name) + "-XXXXXX";
  return mkdtemp(pattern.data());
}

class GtkHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (app != nullptr) return;  // one program per process, whichever suite starts it
    setenv("XDG_CONFIG_HOME", temporary_folder("config").c_str(), 1);
    // GNOME's settings live in this process only, so the test can change them.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // The desktop around the program, in place before it starts.
    portal = new testing::StandInDesktopPortal();
    ASSERT_TRUE(portal->start(0)) << portal->error();
    notification_daemon = new testing::StandInNotificationService();
    ASSERT_TRUE(notification_daemon->start()) << notification_daemon->error();
    tray_host = new testing::XEmbedTrayHost();
    ASSERT_TRUE(tray_host->start(tray_x, tray_y)) << "another system tray runs on this display";
    shell::AppContext context{config::application_config(
                                  config::page_assets_from(zembo::fixture_pages::page_files(),
                                                           zembo::fixture_pages::page_script_sha256_base64())),
                              config::page_permissions()};
    shell::AppBuilder builder;
    builder.service(std::make_unique<ClipboardService>())
        .service(std::make_unique<AutostartService>(std::vector<std::string>{"--autostart"}))
        .service(std::make_unique<NotificationService>())
        .page_command_handler(fixture_commands)
        .main_thread_failure_handler(
            [](shell::AppHandle&, const std::string& text) { main_thread_failures.push_back(text); });
    auto built = GtkApp::build(builder.take(), std::move(context));
    ASSERT_TRUE(built) << built.error();
    app = built->release();
    auto started =
        app->start([](shell::AppHandle&, const shell::RunEvent& event) { run_events.push_back(event.kind); });
    ASSERT_TRUE(started) << started.error();
  }

  // Runs the event loop until `done` holds or the time is up.
  template <class Done>
  static bool pump_until(Done done, std::chrono::milliseconds limit = 20s) {
    return testing::pump_main_loop_until(done, limit);
  }

  static bool has_loaded(std::string_view label) { return fixture.has_loaded(label); }
  static std::vector<std::string> details(std::string_view label, std::string_view what) {
    return fixture.details(label, what);
  }
  static void wait_for_declared_pages() {
    ASSERT_TRUE(pump_until([] { return fixture.declared_pages_loaded(); }))
        << "the declared pages did not finish loading";
  }

  // Runs a script in a window's page and answers its value as text.
  static std::string evaluate(std::string_view label, const std::string& script) {
    PageWindow* window = app->window_host().find(label);
    if (window == nullptr) return "no window";
    return testing::evaluate_page_script(window->view, script);
  }

  static xcb_window_t xid_of(std::string_view label) {
    PageWindow* window = app->window_host().find(label);
    return window == nullptr ? 0 : testing::x_window_of(window->window);
  }

  static void build_shown(std::string_view label, shell::PhysicalPosition position, bool focused, bool focusable) {
    shell::WindowOptions options;
    options.label = std::string(label);
    options.title = "Zembo " + options.label;
    options.page_address = "index.html";
    options.inner_size = {400, 300};
    options.position = position;
    options.decorations = false;
    options.focused = focused;
    options.focusable = focusable;
    options.visible = true;
    ASSERT_TRUE(app->windows().build_window(options));
    ASSERT_TRUE(pump_until([&] { return has_loaded(label); }));
  }

  static constexpr int tray_x = 1800;
  static constexpr int tray_y = 1050;
  static inline GtkApp* app = nullptr;
  static inline testing::StandInDesktopPortal* portal = nullptr;
  static inline testing::StandInNotificationService* notification_daemon = nullptr;
  static inline testing::XEmbedTrayHost* tray_host = nullptr;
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

// The pages drew (they loaded and reported above), so the web process found
// its GL driver; this process must not have mapped one, nor left the settings
// that kept it out behind for the processes it starts.
TEST_F(GtkHost, OnlyTheWebProcessMapsTheGlDriver) {
  wait_for_declared_pages();
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    EXPECT_EQ(line.find("libLLVM"), std::string::npos) << line;
    EXPECT_EQ(line.find("libEGL_mesa"), std::string::npos) << line;
  }
  EXPECT_EQ(std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES"), nullptr);
  EXPECT_EQ(std::getenv("GDK_GL"), nullptr);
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

// The web processes this test process started.
std::vector<std::string> web_process_maps() { return testing::web_process_maps_of(getpid()); }

// The running host delivers through the build's own module, and so does the
// web process that replaces an ended one.
TEST_F(GtkHost, PageEventsGoThroughOurExtensionAlsoInTheWebProcessThatReplacesAnEndedOne) {
  wait_for_declared_pages();
  GtkPageBus& bus = app->page_bus();
  EXPECT_TRUE(app->window_host().page_views().event_extension_found());
  const auto maps = web_process_maps();
  ASSERT_EQ(maps.size(), 1u) << "the pages share one web process";
  EXPECT_NE(maps.front().find("/lib/zembo/web-extensions/libzembo-page-events.so"), std::string::npos);

  const char* labels[] = {"quick", "settings", "dashboard"};
  auto every_page_gets = [&](const std::string& payload) {
    std::thread sender([&] { ASSERT_TRUE(app->pages().emit("ping", payload)); });
    sender.join();
    ASSERT_TRUE(pump_until([&] {
      for (const char* label : labels) {
        const auto pongs = details(label, "pong");
        if (pongs.empty() || pongs.back() != payload) return false;
      }
      return true;
    }));
    ASSERT_TRUE(pump_until([&] {
      for (const char* label : labels) {
        if (!bus.extension_confirmed(app->window_host().find(label)->view_id)) return false;
      }
      return true;
    })) << "the module did not confirm";
    EXPECT_EQ(bus.channel(), GtkPageBus::Channel::extension_message);
  };
  every_page_gets(R"("before")");

  std::map<std::string, std::size_t> loads;
  for (const char* label : labels) loads[label] = details(label, "listen").size();
  webkit_web_view_terminate_web_process(app->window_host().find("quick")->view);
  ASSERT_TRUE(pump_until([&] {
    for (const char* label : labels) {
      if (details(label, "listen").size() == loads[label]) return false;
    }
    return true;
  })) << "the pages did not load again";
  for (const char* label : labels) {
    EXPECT_FALSE(bus.extension_confirmed(app->window_host().find(label)->view_id)) << label << " confirms anew";
  }
  every_page_gets(R"("after")");
}

// A window built apart runs its page in a web process of its own, which
// takes page events like the others and ends once the window is destroyed.
TEST_F(GtkHost, AWindowBuiltApartHasAWebProcessThatTakesEventsAndEndsWithIt) {
  wait_for_declared_pages();
  const std::size_t before = web_process_maps().size();
  shell::WindowOptions options;
  options.label = "overlay-0";
  options.title = "Zembo apart";
  options.page_address = "index.html";
  options.visible = false;
  options.own_web_process = true;
  ASSERT_TRUE(app->windows().build_window(options));
  ASSERT_TRUE(pump_until([] { return has_loaded("overlay-0"); }));
  EXPECT_EQ(web_process_maps().size(), before + 1);

  std::thread sender([] { ASSERT_TRUE(app->pages().emit("ping", R"("apart")")); });
  sender.join();
  ASSERT_TRUE(pump_until([] {
    const auto pongs = details("overlay-0", "pong");
    return !pongs.empty() && pongs.back() == R"("apart")";
  }));
  for (const char* label : {"quick", "settings", "dashboard"}) {
    ASSERT_TRUE(pump_until([&] {
      const auto pongs = details(label, "pong");
      return !pongs.empty() && pongs.back() == R"("apart")";
    })) << label;
  }

  ASSERT_TRUE(app->windows().destroy_window("overlay-0"));
  EXPECT_FALSE(app->windows().has_window("overlay-0"));
  EXPECT_TRUE(pump_until([&] { return web_process_maps().size() == before; }, 10s)) << "its web process lives on";
}

// Events sent while the main thread is busy with one piece of work reach
// each listening page in one delivery, in the order they were sent, leaving
// out only what the page does not listen to; work a page starts from an
// event runs once the delivery is over. Both channels alike.
TEST_F(GtkHost, EventsSentTogetherReachEachPageInOneDeliveryInOrder) {
  wait_for_declared_pages();
  const char* labels[] = {"quick", "settings", "dashboard"};
  std::map<std::string, std::size_t> before;
  auto every_page_has = [&](std::size_t more) {
    return pump_until([&] {
      for (const char* label : labels) {
        if (details(label, "delivered").size() < before[label] + more) return false;
      }
      return true;
    });
  };
  // A page numbers its deliveries from its start: "<delivery> <event> <payload>".
  auto delivery_of = [](const std::string& seen) { return std::stoi(seen.substr(0, seen.find(' '))); };
  // The bus goes back to the channel it chose, whatever the test ends with.
  struct Restore {
    GtkPageBus& bus;
    GtkPageBus::Channel chosen;
    ~Restore() { bus.use_channel(chosen); }
  } restore{app->page_bus(), app->page_bus().channel()};
  for (const auto channel : {GtkPageBus::Channel::extension_message, GtkPageBus::Channel::script_call}) {
    SCOPED_TRACE(channel == GtkPageBus::Channel::extension_message ? "by message" : "by script call");
    app->page_bus().use_channel(channel);
    for (const char* label : labels) before[label] = details(label, "delivered").size();
    // From another thread, as the engine loop sends, all queued before the
    // main thread runs any of it.
    std::thread sender([&] {
      ASSERT_TRUE(app->pages().emit("ping", "1"));
      ASSERT_TRUE(app->pages().emit("nobody_listens", "0"));
      ASSERT_TRUE(app->pages().emit("tick", R"({"n":2})"));
      ASSERT_TRUE(app->pages().emit("ping", R"("3")"));
    });
    sender.join();
    ASSERT_TRUE(every_page_has(3));
    // An event sent once the last delivery is out goes in a delivery of its own.
    ASSERT_TRUE(app->pages().emit("tick", "4"));
    ASSERT_TRUE(every_page_has(4));
    for (const char* label : labels) {
      const auto seen = details(label, "delivered");
      ASSERT_EQ(seen.size(), before[label] + 4) << label;
      const int n = delivery_of(seen[before[label]]);
      const std::string one = std::to_string(n);
      const std::string next = std::to_string(n + 1);
      const std::vector<std::string> expected{one + " ping 1", one + R"( tick {"n":2})", one + R"( ping "3")",
                                              next + " tick 4"};
      EXPECT_EQ(std::vector<std::string>(seen.begin() + static_cast<long>(before[label]), seen.end()), expected)
          << label;
    }
    EXPECT_EQ(app->page_bus().channel(), channel);
  }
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

// The bridge takes a command as our page's when the view shows our origin,
// whichever of its frames sent it; the policy, which frames nothing but our
// origin, and the navigation filter, which keeps the view there, keep every
// other document from sending one. Framed or navigated to, a document of
// another origin, a data: or blob: document and a redirect reach no
// command; the same document framed from our origin does, so each attempt
// could have.
TEST_F(GtkHost, NoOtherDocumentReachesACommandFramedOrNavigatedTo) {
  testing::LoopbackPageServer other(ZEMBO_FIXTURE_PAGES_DIR);
  ASSERT_TRUE(other.start()) << other.error();
  const std::string intruder = "zembo://app/assets/intruder.html";
  char* redirect = g_uri_escape_string((other.origin() + "/redirect?to=" + intruder).c_str(), nullptr, FALSE);
  shell::WindowOptions options;
  options.label = "frames";
  options.page_address = "index.html#/frames?other=" + other.origin() + "&redirect=" + redirect;
  g_free(redirect);
  options.visible = false;
  ASSERT_TRUE(app->windows().build_window(options));
  ASSERT_TRUE(pump_until([] { return !details("frames", "framed").empty(); }));

  const auto frames_refused = [] {
    std::size_t refused = 0;
    for (const std::string& violation : details("frames", "violation")) refused += violation.starts_with("frame-src ");
    return refused;
  };
  EXPECT_TRUE(pump_until([&] { return !details("frames", "intruder").empty() && frames_refused() >= 4; }))
      << "framed documents: " << details("frames", "violation").size() << " refused";
  pump_until([] { return false; }, 1s);  // time for a late one
  EXPECT_EQ(frames_refused(), 4u);
  EXPECT_EQ(details("frames", "intruder"), std::vector<std::string>{intruder}) << "only our own frame";

  // The top document led away, one at a time: the view stays on our page.
  PageWindow* window = app->window_host().find("frames");
  const std::string page = webkit_web_view_get_uri(window->view);
  const std::string document = "'<script src=\"zembo://app/assets/intruder.js\"></script>'";
  const std::string targets[] = {
      "'data:text/html,' + encodeURIComponent(" + document + ")",
      "URL.createObjectURL(new Blob([" + document + "], { type: 'text/html' }))",
      "'" + other.origin() + "/redirect?to=" + intruder + "'",
      "'" + other.origin() + "/assets/intruder.html'",
  };
  for (const std::string& target : targets) {
    evaluate("frames", "location.assign(" + target + "); 'sent'");
    pump_until([] { return false; }, 700ms);
    EXPECT_EQ(webkit_web_view_get_uri(window->view), page) << target;
  }
  EXPECT_EQ(details("frames", "intruder").size(), 1u);
  EXPECT_EQ(other.requests(), std::vector<std::string>{}) << "a document of another origin was loaded";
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
    for (const testing::FixtureReport& report : fixture.all())
      seen += report.label + " " + report.what + " " + report.detail + "\n";
    return seen;
  }();
  EXPECT_EQ(details("overlay-5", "hide"), std::vector<std::string>{"done"});
  EXPECT_FALSE(app->windows().is_visible("overlay-5").value());
  EXPECT_EQ(details("main", "hide"), std::vector<std::string>{R"(refused:window.hide not allowed on window "main")"});
  EXPECT_TRUE(app->windows().is_visible("main").value());
  EXPECT_EQ(details("main", "listen"),
            std::vector<std::string>{R"(refused:event.listen not allowed on window "main")"});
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

// The loop runs posted work from C: an exception there would end the
// process. It is reported instead, and the work behind it still runs.
TEST_F(GtkHost, PostedWorkThatThrowsIsReportedAndTheLoopGoesOn) {
  std::atomic<bool> ran_after{false};
  std::thread poster([&] {
    EXPECT_TRUE(app->post_to_main_thread([] { throw std::runtime_error("window gone"); }));
    EXPECT_TRUE(app->post_to_main_thread([&] { ran_after = true; }));
  });
  poster.join();
  ASSERT_TRUE(pump_until([&] { return ran_after.load(); }));
  EXPECT_EQ(main_thread_failures, std::vector<std::string>{"window gone"});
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
}

TEST_F(GtkHost, TrayIconFromIdsAndTexts) {
  shell::TrayIconOptions options;
  options.id = "zembo-tray";
  options.icon = {32, 32,
                  std::vector<std::uint8_t>(app->context().config.default_window_icon.rgba.begin(),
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

TEST_F(GtkHost, WindowOptionsAsTheXServerSeesThem) {
  build_shown("warning", {1000, 80}, /*focused=*/false, /*focusable=*/true);
  build_shown("overlay-1", {1000, 500}, /*focused=*/true, /*focusable=*/false);
  testing::XTestClient x;
  ASSERT_TRUE(x.connected());
  const xcb_window_t quiet = xid_of("warning");
  const xcb_window_t no_input = xid_of("overlay-1");
  ASSERT_TRUE(pump_until([&] { return x.is_viewable(quiet) && x.is_viewable(no_input); }));
  pump_until([] { return false; }, 300ms);

  // A window shown without focus carries a user time of zero, which tells
  // the window manager not to give it the focus when it is mapped.
  // (Whether it is active is left out: the window manager may still hand it
  // the focus later, when another window goes away.)
  EXPECT_EQ(x.user_time(quiet), 0u);
  EXPECT_EQ(x.accepts_input(quiet), true);

  // Focusable or not is the input hint, and it follows each change.
  EXPECT_EQ(x.accepts_input(no_input), false);
  ASSERT_TRUE(app->windows().set_focusable("overlay-1", true));
  EXPECT_TRUE(pump_until([&] { return x.accepts_input(no_input) == true; }, 5s));
  ASSERT_TRUE(app->windows().set_focusable("overlay-1", false));
  EXPECT_TRUE(pump_until([&] { return x.accepts_input(no_input) == false; }, 5s));
}

TEST_F(GtkHost, ClipboardWriteNeverWaitsForAClipboardManager) {
  // A clipboard manager that takes the selection and never answers.
  testing::XTestClient manager;
  ASSERT_TRUE(manager.connected());
  manager.hold_selection("CLIPBOARD_MANAGER");

  bool ran_inside = false;
  bool writing = true;
  struct Marker {
    bool* ran_inside;
    bool* writing;
  } marker{&ran_inside, &writing};
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* m = static_cast<Marker*>(data);
        if (*m->writing) *m->ran_inside = true;
        return G_SOURCE_REMOVE;
      },
      &marker);
  ASSERT_TRUE(app->desktop().write_clipboard_text("Zembo diagnostics"));
  writing = false;
  EXPECT_FALSE(ran_inside) << "the write ran the event loop inside itself";
  pump_until([] { return false; }, 50ms);

  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Zembo diagnostics");
  g_free(text);
}

// The page's web processes, children of this one, stopped as a page too busy
// to answer would be; they go on when this ends.
class PausedPages {
 public:
  PausedPages() {
    for (const pid_t pid : testing::web_processes_of(getpid())) {
      if (::kill(pid, SIGSTOP) == 0) stopped_.push_back(pid);
    }
  }
  ~PausedPages() {
    for (pid_t pid : stopped_) ::kill(pid, SIGCONT);
  }
  PausedPages(const PausedPages&) = delete;
  PausedPages& operator=(const PausedPages&) = delete;
  std::size_t count() const { return stopped_.size(); }

 private:
  std::vector<pid_t> stopped_;
};

class GtkHostPointer : public GtkHost {
 protected:
  // The drag test window, its title bar's middle, and a pointer of our own.
  void SetUp() override {
    ASSERT_TRUE(x.connected());
    shell::WindowOptions options;
    options.label = "warning";
    options.title = "Zembo drag";
    options.page_address = "index.html";
    options.inner_size = {400, 300};
    options.position = shell::PhysicalPosition{500, 400};
    options.decorations = false;
    options.visible = true;
    ASSERT_TRUE(app->windows().build_window(options));
    ASSERT_TRUE(pump_until([] { return has_loaded("warning"); }));
    window = xid_of("warning");
    ASSERT_TRUE(pump_until([&] { return x.is_viewable(window) && x.geometry(window)->x == 500; }));
    view = GTK_WIDGET(app->window_host().find("warning")->view);
    for (const char* signal : {"button-press-event", "button-release-event"}) {
      handlers.push_back(g_signal_connect(view, signal, G_CALLBACK(take_main_button), &taken));
    }
  }
  void TearDown() override {
    x.release(1);
    for (gulong handler : handlers) g_signal_handler_disconnect(view, handler);
  }

  // The main button's presses and releases as the window's view took them,
  // with the server's time of each press.
  struct Taken {
    std::vector<guint32> presses;
    std::size_t releases = 0;
  };
  static gboolean take_main_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* taken = static_cast<Taken*>(data);
    if (event->button == 1 && event->type == GDK_BUTTON_PRESS) taken->presses.push_back(event->time);
    if (event->button == 1 && event->type == GDK_BUTTON_RELEASE) ++taken->releases;
    return FALSE;
  }

  // Each runs the loop until the window has taken the input, as a person
  // goes on only after the last click landed. The window manager holds a
  // press on a window until its click to focus is done, and the X server
  // can drop input sent while it lets that press through.
  bool press_into_window() {
    const std::size_t before = taken.presses.size();
    x.press(1);
    return pump_until([&] { return taken.presses.size() > before; }, 5s);
  }
  bool release_into_window() {
    const std::size_t before = taken.releases;
    x.release(1);
    return pump_until([&] { return taken.releases > before; }, 5s);
  }

  std::pair<int, int> title_bar() {
    const auto place = *x.geometry(window);
    return {place.x + 200, place.y + 20};
  }
  std::size_t seen(const char* what) { return details("warning", what).size(); }

  testing::XTestClient x;
  xcb_window_t window = 0;
  GtkWidget* view = nullptr;
  std::vector<gulong> handlers;
  Taken taken;
};

TEST_F(GtkHostPointer, PressingTheTitleBarDragsTheWindow) {
  const auto before = *x.geometry(window);
  auto [px, py] = title_bar();
  x.move_pointer(px, py);
  x.press(1);
  // The page has seen the press, so its drag message was handled before.
  ASSERT_TRUE(pump_until([&] { return seen("press") == 1; }));
  for (int step = 1; step <= 10; ++step) {
    x.move_pointer(px + 15 * step, py + 10 * step);
    pump_until([] { return false; }, 20ms);
  }
  x.release(1);
  ASSERT_TRUE(pump_until([&] { return x.geometry(window)->x != before.x; }, 5s)) << "the window did not move";
  pump_until([] { return false; }, 200ms);
  const auto after = *x.geometry(window);
  EXPECT_NEAR(after.x - before.x, 150, 2);
  EXPECT_NEAR(after.y - before.y, 100, 2);
}

TEST_F(GtkHostPointer, AQuickClickOnTheTitleBarLeavesTheWindowInPlace) {
  const auto before = *x.geometry(window);
  auto [px, py] = title_bar();
  x.move_pointer(px, py);
  x.press(1);
  x.release(1);
  // The drag message arrives after the button is up.
  ASSERT_TRUE(pump_until([&] { return seen("press") == 1 && seen("release") == 1; }));
  pump_until([] { return false; }, 200ms);
  for (int step = 1; step <= 10; ++step) {
    x.move_pointer(px + 20 * step, py + 15 * step);
    pump_until([] { return false; }, 20ms);
  }
  pump_until([] { return false; }, 300ms);
  EXPECT_EQ(*x.geometry(window), before) << "the window follows the pointer after a click";
  // Ends a move the window manager may still be in.
  x.press(1);
  x.release(1);
}

TEST_F(GtkHostPointer, ADoublePressOnTheTitleBarTogglesMaximize) {
  auto maximized = [&] {
    const auto state = x.atom_list(window, "_NET_WM_STATE");
    return std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT") != state.end() &&
           std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_HORZ") != state.end();
  };
  auto double_press = [&] {
    auto [px, py] = title_bar();
    x.move_pointer(px, py);
    const std::size_t presses = seen("press");
    {
      // A double press quicker than the page answers, as it is for a person
      // on a loaded machine: were the page to answer the first press while
      // the test still holds it, the move it asks for would rightly take
      // the release from the window.
      PausedPages paused;
      for (int click = 1; click <= 2; ++click) {
        ASSERT_TRUE(press_into_window()) << "press " << click << " never reached the window";
        ASSERT_TRUE(release_into_window()) << "release " << click << " never reached the window";
      }
    }
    ASSERT_TRUE(pump_until([&] { return seen("press") == presses + 2; })) << [&] {
      std::string all;
      for (const std::string& d : details("warning", "press")) all += "press " + d + "\n";
      for (const std::string& d : details("warning", "release")) all += "release " + d + "\n";
      return all;
    }();
  };
  // How far apart the last two presses were on the server, for a page that
  // counted them as two single clicks.
  auto apart = [&] {
    const auto& presses = taken.presses;
    return std::to_string(presses[presses.size() - 1] - presses[presses.size() - 2]) + " ms apart";
  };
  ASSERT_FALSE(maximized());
  ASSERT_NO_FATAL_FAILURE(double_press());
  EXPECT_EQ(details("warning", "press").back(), "0 2") << apart();
  EXPECT_TRUE(pump_until(maximized, 5s)) << "a double press did not maximize";
  // Past the double-click time, so the next presses count from one again.
  pump_until([] { return false; }, 1500ms);
  ASSERT_NO_FATAL_FAILURE(double_press());
  EXPECT_EQ(details("warning", "press").back(), "0 2") << apart();
  EXPECT_TRUE(pump_until([&] { return !maximized(); }, 5s)) << "a second double press did not restore";
}

TEST_F(GtkHostPointer, ADragAskedForAfterTheNextPressIsDownStartsNoMove) {
  // A page busy while a double press lands asks to drag for its first press
  // when the second one holds the button; the move would take that press
  // from the page, and the window would follow the pointer.
  x.watch_root_messages();
  auto [px, py] = title_bar();
  x.move_pointer(px, py);
  const std::size_t presses = seen("press");
  {
    PausedPages paused;
    ASSERT_GT(paused.count(), 0u) << "no web process to pause";
    ASSERT_TRUE(press_into_window());
    ASSERT_TRUE(release_into_window());
    ASSERT_TRUE(press_into_window());
  }
  // The page reports each press after its own drag request.
  ASSERT_TRUE(pump_until([&] { return seen("press") == presses + 2; }));
  gdk_display_sync(gdk_display_get_default());
  EXPECT_EQ(x.root_messages("_NET_WM_MOVERESIZE", window), 0u) << "the host asked the window manager for a move";
  EXPECT_EQ(details("warning", "press").back(), "0 2");
  EXPECT_TRUE(release_into_window()) << "the window manager took the release";
}

TEST_F(GtkHost, TrayIconReportsPressAndReleaseFromTheDesktopsTray) {
  shell::TrayIconOptions options;
  options.id = "zembo-tray";
  options.icon = {32, 32,
                  std::vector<std::uint8_t>(app->context().config.default_window_icon.rgba.begin(),
                                            app->context().config.default_window_icon.rgba.end())};
  options.tooltip = "Zembo";
  options.on_icon_event = [](shell::AppHandle&, const shell::TrayIconEvent& event) { tray_events.push_back(event); };
  ASSERT_TRUE(app->build_tray(options));
  ASSERT_TRUE(pump_until([] { return tray_host->icon_center("zembo-tray").has_value(); }))
      << "the icon never docked in the tray";

  testing::XTestClient x;
  const auto [ix, iy] = *tray_host->icon_center("zembo-tray");
  x.move_pointer(ix, iy);
  x.press(1);
  ASSERT_TRUE(pump_until([] { return tray_events.size() == 1; }));
  EXPECT_EQ(tray_events[0].kind, shell::TrayEventKind::click);
  EXPECT_EQ(tray_events[0].button, shell::MouseButton::left);
  EXPECT_EQ(tray_events[0].state, shell::ButtonState::down) << "a press is reported as a release";
  x.release(1);
  ASSERT_TRUE(pump_until([] { return tray_events.size() == 2; }));
  EXPECT_EQ(tray_events[1].state, shell::ButtonState::up);

  // The side buttons are no clicks of the icon; the middle one is itself.
  for (int button : {8, 9, 2}) {
    x.press(button);
    x.release(button);
  }
  ASSERT_TRUE(pump_until([] { return tray_events.size() >= 4; }));
  pump_until([] { return false; }, 500ms);
  ASSERT_EQ(tray_events.size(), 4u);
  EXPECT_EQ(tray_events[2].button, shell::MouseButton::middle);
  EXPECT_EQ(tray_events[2].state, shell::ButtonState::down);
  EXPECT_EQ(tray_events[3].button, shell::MouseButton::middle);
  EXPECT_EQ(tray_events[3].state, shell::ButtonState::up);

  // A right press opens the menu, which then takes the release.
  x.press(3);
  ASSERT_TRUE(pump_until([] { return tray_events.size() == 5; }));
  EXPECT_EQ(tray_events[4].button, shell::MouseButton::right);
  EXPECT_EQ(tray_events[4].state, shell::ButtonState::down);
  x.release(3);
}

TEST_F(GtkHost, NoticesComeFromZemboAndAnswerClicksOnBodyAndButton) {
  const shell::ReviewNotice notice{"com.dunmo.zembo", "Session ready", "Review what you did", "review-42",
                                   "Review session"};
  std::vector<std::string> activations;
  auto record = [&](std::string_view argument) { activations.emplace_back(argument); };
  ASSERT_TRUE(app->desktop().show_review_notice(notice, record));
  ASSERT_TRUE(app->desktop().show_review_notice(notice, record));
  ASSERT_TRUE(notification_daemon->wait_for_notices(2));

  const auto notices = notification_daemon->notices();
  const testing::RecordedNotice& shown = notices[0];
  EXPECT_EQ(shown.app_name, "Zembo");
  EXPECT_EQ(shown.text_hints.at("desktop-entry"), "com.dunmo.zembo");
  EXPECT_EQ(shown.summary, "Session ready");
  EXPECT_EQ(shown.body, "Review what you did");
  EXPECT_EQ(shown.actions, (std::vector<std::string>{"default", "Open", "review-42", "Review session"}));

  // A click on the body comes back as the default action: no argument.
  notification_daemon->invoke_action(notices[0].id, "default");
  ASSERT_TRUE(pump_until([&] { return activations.size() == 1; })) << "the click on the body never arrived";
  EXPECT_EQ(activations[0], "");
  notification_daemon->invoke_action(notices[1].id, "review-42");
  ASSERT_TRUE(pump_until([&] { return activations.size() == 2; }));
  EXPECT_EQ(activations[1], "review-42");
  notification_daemon->close(notices[0].id);
  notification_daemon->close(notices[1].id);
  pump_until([] { return false; }, 100ms);
}

TEST_F(GtkHost, EveryPageFollowsTheDesktopsColourSchemeLive) {
  wait_for_declared_pages();
  GSettings* gnome = g_settings_new("org.gnome.desktop.interface");
  GtkSettings* gtk = gtk_settings_get_default();
  auto dark_everywhere = [](bool dark) {
    return pump_until(
        [&] {
          for (const char* label : {"quick", "settings", "dashboard"}) {
            if (evaluate(label, "String(matchMedia('(prefers-color-scheme: dark)').matches)") !=
                (dark ? "true" : "false")) {
              return false;
            }
          }
          return true;
        },
        5s);
  };
  struct Step {
    const char* name;
    std::function<void()> change;
    bool dark;
  };
  const Step steps[] = {
      {"no preference anywhere", [] {}, false},
      {"the portal turns dark", [] { portal->set_color_scheme(1); }, true},
      {"the portal turns light, GNOME dark",
       [&] {
         g_settings_set_string(gnome, "color-scheme", "prefer-dark");
         portal->set_color_scheme(2);
       },
       false},
      {"the portal has no preference, GNOME dark", [] { portal->set_color_scheme(0); }, true},
      {"GNOME back to default", [&] { g_settings_set_string(gnome, "color-scheme", "default"); }, false},
      {"a dark theme", [&] { g_object_set(gtk, "gtk-theme-name", "Adwaita-dark", nullptr); }, true},
      {"the portal goes away", [] { portal->stop(); }, true},
      {"a light theme", [&] { g_object_set(gtk, "gtk-theme-name", "Adwaita", nullptr); }, false},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_TRUE(dark_everywhere(step.dark)) << step.name;
  }
  // A page opened later starts in the scheme in force.
  g_settings_set_string(gnome, "color-scheme", "prefer-dark");
  build_shown("overlay-2", {1200, 600}, false, false);
  EXPECT_EQ(evaluate("overlay-2", "String(matchMedia('(prefers-color-scheme: dark)').matches)"), "true");
  g_object_unref(gnome);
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
