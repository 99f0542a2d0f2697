// The host as a development build runs it: every page comes from the page
// development server (here a loopback server of the test's own serving the
// fixture front end) instead of the embedded pages; commands and events work
// as in a release build; the policy admits that server's origin and its
// websocket, and nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "config/application_config.h"
#include "config/page_permissions.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_window_host.h"
#include "src/platform/gtk/testing/fixture_page_reports.h"
#include "src/platform/gtk/testing/loopback_page_server.h"
#include "src/platform/gtk/testing/main_loop_pump.h"
#include "src/platform/gtk/testing/page_script.h"

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;

testing::FixturePageReports fixture;  // main thread only

std::optional<shell::CommandAnswer> fixture_commands(shell::AppHandle&, const shell::PageCommand& command) {
  return fixture.answer(command);
}

class DevelopmentBuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (app != nullptr) return;
    std::string config_home = "/tmp/zembo-dev-server-test-XXXXXX";
    ASSERT_NE(mkdtemp(config_home.data()), nullptr);
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // A proxy in the environment (as on many build machines) that nothing
    // answers: the pages must still come straight from the server.
    setenv("http_proxy", "http://127.0.0.1:9", 1);

    server = new testing::LoopbackPageServer(ZEMBO_FIXTURE_PAGES_DIR);
    ASSERT_TRUE(server->start()) << server->error();
    // Another origin on the same loopback interface, which the pages must not reach.
    elsewhere = new testing::LoopbackPageServer(ZEMBO_FIXTURE_PAGES_DIR);
    ASSERT_TRUE(elsewhere->start()) << elsewhere->error();

    shell::AppContext context{config::development_application_config(server->origin()), config::page_permissions()};
    shell::AppBuilder builder;
    builder.page_command_handler(fixture_commands);
    auto built = GtkApp::build(builder.take(), std::move(context));
    ASSERT_TRUE(built) << built.error();
    app = built->release();
    auto started = app->start([](shell::AppHandle&, const shell::RunEvent&) {});
    ASSERT_TRUE(started) << started.error();
  }

  static bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return testing::pump_main_loop_until(done, limit);
  }
  static void wait_for_declared_pages() {
    ASSERT_TRUE(pump_until([] { return fixture.declared_pages_loaded(); }))
        << "the declared pages did not finish loading";
  }
  static std::string uri_of(std::string_view label) {
    PageWindow* window = app->window_host().find(label);
    const char* uri = window != nullptr ? webkit_web_view_get_uri(window->view) : nullptr;
    return uri != nullptr ? uri : "";
  }
  // Starts `script` in the page, which sets window.__probe when it is done,
  // and answers that value.
  static std::string probe(std::string_view label, const std::string& script) {
    WebKitWebView* view = app->window_host().find(label)->view;
    testing::evaluate_page_script(view, "window.__probe = undefined; " + script + "; true");
    std::string answer;
    pump_until([&] {
      answer = testing::evaluate_page_script(view, "String(window.__probe)");
      return answer != "undefined";
    });
    return answer;
  }

  static inline GtkApp* app = nullptr;
  static inline testing::LoopbackPageServer* server = nullptr;
  static inline testing::LoopbackPageServer* elsewhere = nullptr;
};

TEST_F(DevelopmentBuild, EveryDeclaredPageComesFromTheServerAndCallsCommands) {
  wait_for_declared_pages();
  for (const char* label : {"quick", "settings", "dashboard"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(uri_of(label), server->origin() + "/index.html#/" + label);
    EXPECT_EQ(fixture.details(label, "echo"), std::vector<std::string>{R"({"a":[1,"x"],"b":null})"});
    EXPECT_EQ(fixture.details(label, "fail"), std::vector<std::string>{"string:Unknown break: x"});
    EXPECT_EQ(fixture.details(label, "unknown"), std::vector<std::string>{"string:command no_such_command not found"});
    EXPECT_EQ(fixture.details(label, "listen"), std::vector<std::string>{"accepted"});
    EXPECT_EQ(fixture.details(label, "frozen"), std::vector<std::string>{"true " + std::string(label)});
    EXPECT_TRUE(fixture.details(label, "error").empty()) << fixture.details(label, "error").front();
  }
  const std::vector<std::string> requests = server->requests();
  for (const char* path : {"/index.html", "/assets/fixture.js", "/assets/fixture.css"}) {
    EXPECT_NE(std::find(requests.begin(), requests.end(), path), requests.end()) << path;
  }
}

TEST_F(DevelopmentBuild, AnEventReachesEveryListeningPage) {
  wait_for_declared_pages();
  const std::string payload = R"({"n":2,"text":"from the engine"})";
  std::thread sender([&] { ASSERT_TRUE(app->pages().emit("ping", payload)); });
  sender.join();
  ASSERT_TRUE(pump_until([] {
    return !fixture.details("quick", "pong").empty() && !fixture.details("settings", "pong").empty() &&
           !fixture.details("dashboard", "pong").empty();
  }));
  for (const char* label : {"quick", "settings", "dashboard"}) {
    EXPECT_EQ(fixture.details(label, "pong"), std::vector<std::string>{payload}) << label;
  }
}

TEST_F(DevelopmentBuild, ThePolicyAdmitsTheServerAndItsWebSocketAndNothingElse) {
  const std::string other_port = std::to_string(elsewhere->port());
  shell::WindowOptions options;
  options.label = "warning";
  options.page_address = "index.html#/csp?port=" + other_port;
  options.visible = false;
  ASSERT_TRUE(app->windows().build_window(options));
  ASSERT_TRUE(pump_until([] { return fixture.has_loaded("warning"); }));

  // The fixture's own attempts: inline script, eval, a fetch from the other
  // origin, a new window and leaving for the other origin.
  EXPECT_EQ(fixture.details("warning", "inline"), std::vector<std::string>{"blocked"});
  EXPECT_EQ(fixture.details("warning", "eval"), std::vector<std::string>{"blocked"});
  EXPECT_EQ(fixture.details("warning", "fetch"), std::vector<std::string>{"blocked"});
  EXPECT_EQ(fixture.details("warning", "window.open"), std::vector<std::string>{"refused"});
  ASSERT_TRUE(pump_until([] { return !fixture.details("warning", "navigation").empty(); }));
  EXPECT_EQ(fixture.details("warning", "navigation"),
            std::vector<std::string>{"still " + server->origin() + "/index.html#/csp?port=" + other_port});

  // Loads the page itself tries, one at a time.
  const std::string here = "127.0.0.1:" + std::to_string(server->port());
  const std::string there = "127.0.0.1:" + other_port;
  struct Case {
    std::string what;
    std::string target;
    std::string outcome;
  };
  const Case cases[] = {
      {"fetch", here, "loaded"},
      // Where the page development server's client hears of changed pages.
      {"websocket", here, "open"},
      {"fetch", there, "refused"},
      {"websocket", there, "refused"},
      {"script", there, "refused"},
      {"style", there, "refused"},
      {"image", there, "refused"},
  };
  for (const Case& c : cases) {
    const std::size_t violations = fixture.details("warning", "violation").size();
    EXPECT_EQ(probe("warning", "import('/assets/probe.js?what=" + c.what + "&target=" + c.target + "')"), c.outcome)
        << c.what << " " << c.target;
    if (c.target == there) {
      ASSERT_TRUE(pump_until([&] { return fixture.details("warning", "violation").size() > violations; }))
          << c.what << " was refused without the policy's word";
      EXPECT_NE(fixture.details("warning", "violation").back().find(there), std::string::npos)
          << fixture.details("warning", "violation").back();
    }
  }

  EXPECT_EQ(elsewhere->requests(), std::vector<std::string>{}) << "a page reached another origin";
  const std::vector<std::string> requests = server->requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(), "ws /ws"), requests.end());
}

// The bridge takes a command as our page's when the view shows the server's
// origin, whichever of its frames sent it; the policy, which frames nothing
// but that origin, and the navigation filter, which keeps the view there,
// keep every other document from sending one. Framed or navigated to, a
// document of another origin, a data: or blob: document and a redirect from
// the server to another origin reach no command; the same document framed
// from the server does, so each attempt could have.
TEST_F(DevelopmentBuild, NoOtherDocumentReachesACommandFramedOrNavigatedTo) {
  const std::string intruder = elsewhere->origin() + "/assets/intruder.html";
  const std::string away = server->origin() + "/redirect?to=" + intruder;
  char* redirect = g_uri_escape_string(away.c_str(), nullptr, FALSE);
  shell::WindowOptions options;
  options.label = "frames";
  options.page_address = "index.html#/frames?other=" + elsewhere->origin() + "&redirect=" + redirect;
  g_free(redirect);
  options.visible = false;
  ASSERT_TRUE(app->windows().build_window(options));
  ASSERT_TRUE(pump_until([] { return !fixture.details("frames", "framed").empty(); }));

  const auto frames_refused = [] {
    std::size_t refused = 0;
    for (const std::string& violation : fixture.details("frames", "violation")) {
      refused += violation.starts_with("frame-src ") ? 1 : 0;
    }
    return refused;
  };
  EXPECT_TRUE(pump_until([&] { return !fixture.details("frames", "intruder").empty() && frames_refused() >= 4; }))
      << "framed documents: " << fixture.details("frames", "violation").size() << " refused";
  pump_until([] { return false; }, 1s);  // time for a late one
  EXPECT_EQ(frames_refused(), 4u);
  EXPECT_EQ(fixture.details("frames", "intruder"), std::vector<std::string>{server->origin() + "/assets/intruder.html"})
      << "only the server's own frame";

  // The top document led away, one at a time: the view stays on the server's page.
  const std::string page = uri_of("frames");
  const std::string document = "'<script src=\"" + server->origin() + "/assets/intruder.js\"></script>'";
  const std::string targets[] = {
      "'data:text/html,' + encodeURIComponent(" + document + ")",
      "URL.createObjectURL(new Blob([" + document + "], { type: 'text/html' }))",
      "'" + away + "'",
      "'" + intruder + "'",
  };
  for (const std::string& target : targets) {
    testing::evaluate_page_script(app->window_host().find("frames")->view, "location.assign(" + target + "); 'sent'");
    pump_until([] { return false; }, 700ms);
    EXPECT_EQ(uri_of("frames"), page) << target;
  }
  EXPECT_EQ(fixture.details("frames", "intruder").size(), 1u);
  EXPECT_EQ(elsewhere->requests(), std::vector<std::string>{}) << "a document of another origin was loaded";
}

}  // namespace
}  // namespace zembo::platform
