// The program's own pages, as the build embeds them, in WebKit on the test
// script's display: every declared page renders, reaches the host through
// the bridge's drag handling, takes the desktop's colour scheme, learns
// when its window is hidden and shown, and receives every page event.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "config/embedded_page_assets.h"
#include "core/activity/activity_records.h"
#include "core/json/json_codec.h"
#include "core/scheduler/scheduler.h"
#include "core/time/wall_clock.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_window_host.h"
#include "src/platform/gtk/testing/main_loop_pump.h"
#include "src/platform/gtk/testing/stand_in_desktop_portal.h"
#include "src/platform/gtk/testing/page_script.h"

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;

class PageBundle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string config = "/tmp/zembo-page-bundle-config-XXXXXX";
    setenv("XDG_CONFIG_HOME", mkdtemp(config.data()), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    portal = new testing::StandInDesktopPortal();
    ASSERT_TRUE(portal->start(1)) << portal->error();
    shell::AppContext context{config::application_config(config::embedded_page_assets()), config::page_permissions()};
    shell::AppBuilder builder;
    // No program behind the pages: every command is unknown to the host.
    builder.page_command_handler(
        [](shell::AppHandle&, const shell::PageCommand&) { return std::optional<shell::CommandAnswer>{}; });
    auto built = GtkApp::build(builder.take(), std::move(context));
    ASSERT_TRUE(built) << built.error();
    app = built->release();
    ASSERT_TRUE(app->start(nullptr));
  }

  template <class Done>
  static bool pump_until(Done done, std::chrono::milliseconds limit = 20s) {
    return testing::pump_main_loop_until(done, limit);
  }

  static std::string evaluate(std::string_view label, const std::string& script) {
    PageWindow* window = app->window_host().find(label);
    if (window == nullptr) return "no window";
    return testing::evaluate_page_script(window->view, script);
  }

  static inline GtkApp* app = nullptr;
  static inline testing::StandInDesktopPortal* portal = nullptr;
  static constexpr const char* pages[] = {"quick", "settings", "dashboard"};
};

TEST_F(PageBundle, EveryDeclaredPageRendersWithItsTitleBar) {
  for (const char* label : pages) {
    const char* rendered =
        "String(document.readyState === 'complete' && document.getElementById('root')?.childElementCount > 0)";
    EXPECT_TRUE(pump_until([&] { return evaluate(label, rendered) == "true"; })) << label << " rendered nothing";
    EXPECT_EQ(evaluate(label, "String(typeof window.__ZEMBO__.invoke)"), "function") << label;
    // The title bar carries the attribute the host's drag handling looks for.
    EXPECT_NE(evaluate(label, "String(document.querySelectorAll('[data-zembo-drag-region]').length)"), "0") << label;
  }
}

TEST_F(PageBundle, ThePaletteFollowsTheDesktopsColourScheme) {
  const std::string paper = "getComputedStyle(document.documentElement).getPropertyValue('--paper').trim()";
  auto every_page_paper = [&](const std::string& colour) {
    return pump_until(
        [&] {
          for (const char* label : pages) {
            if (evaluate(label, paper) != colour) return false;
          }
          return true;
        },
        10s);
  };
  EXPECT_TRUE(every_page_paper("#181b1a")) << "the desktop is dark, the pages are not";
  portal->set_color_scheme(2);
  EXPECT_TRUE(every_page_paper("#f6f5f1")) << "the desktop turned light, the pages did not";
  portal->set_color_scheme(1);
  EXPECT_TRUE(every_page_paper("#181b1a"));
}

// Hidden pages keep only the latest state and render it when their document
// becomes visible again, so they rely on WebKit reporting the window's
// visibility to the document, "visibilitychange" included.
TEST_F(PageBundle, ADocumentIsHiddenWhileItsWindowIsAndToldWhenShown) {
  const char* rendered = "String(document.getElementById('root')?.childElementCount > 0)";
  ASSERT_TRUE(pump_until([&] { return evaluate("quick", rendered) == "true"; }));
  EXPECT_EQ(evaluate("quick", "String(document.hidden)"), "true");
  EXPECT_EQ(evaluate("quick",
                     "window.visibilityChanges = 0;"
                     "document.addEventListener('visibilitychange', () => { window.visibilityChanges += 1; });"
                     "'listening'"),
            "listening");

  ASSERT_TRUE(app->windows().show("quick"));
  EXPECT_TRUE(pump_until(
      [&] { return evaluate("quick", "String(!document.hidden && window.visibilityChanges === 1)") == "true"; }, 10s))
      << "shown, but the page was not told";
  ASSERT_TRUE(app->windows().hide("quick"));
  EXPECT_TRUE(pump_until(
      [&] { return evaluate("quick", "String(document.hidden && window.visibilityChanges === 2)") == "true"; }, 10s))
      << "hidden, but the page was not told";
}

// Every event reaches every page that listens to it, hidden or not, in the
// order it was sent: a listener of the test's own in each page records what
// its bridge hands over, and the quick panel, hidden all along, shows the
// last state it was sent once its window is shown.
TEST_F(PageBundle, EveryEventReachesEveryListeningPageHiddenOrNotInOrder) {
  const char* rendered = "String(document.getElementById('root')?.childElementCount > 0)";
  for (const char* label : pages) ASSERT_TRUE(pump_until([&] { return evaluate(label, rendered) == "true"; })) << label;
  const std::string record =
      "window.seen = [];"
      "Promise.all(['state_changed', 'tracking_status_changed'].map((name) =>"
      "  window.__ZEMBO__.listen(name, (payload) => window.seen.push(name + ' ' + payload.status))))"
      "  .then(() => { window.recording = true; });"
      "'listening'";
  for (const char* label : pages) {
    ASSERT_EQ(evaluate(label, "String(document.hidden)"), "true") << label;
    ASSERT_EQ(evaluate(label, record), "listening") << label;
    ASSERT_TRUE(pump_until([&] { return evaluate(label, "String(window.recording === true)") == "true"; })) << label;
  }

  // Snapshots as the engine makes them: breaks running, then paused.
  const FixedWallClock clock(1'800'000'000'000);
  Scheduler scheduler(Settings::defaults(), PersistedState::defaults_at(clock.now_epoch_ms()), clock);
  const std::string running = json::to_compact_text(scheduler.snapshot(clock.now_epoch_ms()));
  ASSERT_TRUE(scheduler.pause("indefinite", clock.now_epoch_ms()));
  const std::string paused = json::to_compact_text(scheduler.snapshot(clock.now_epoch_ms()));
  TrackingStatus tracking;
  tracking.status = "Consent required";
  // From another thread, as the engine loop sends; the tick no page listens to.
  std::thread sender([&] {
    ASSERT_TRUE(app->pages().emit("state_changed", running));
    ASSERT_TRUE(app->pages().emit("break_tick", "null"));
    ASSERT_TRUE(app->pages().emit("tracking_status_changed", json::to_compact_text(tracking)));
  });
  sender.join();
  ASSERT_TRUE(pump_until([&] { return evaluate("quick", "String(window.seen.length)") == "2"; }));
  ASSERT_TRUE(app->pages().emit("state_changed", paused));

  const std::string expected = R"(["state_changed Protecting your focus","tracking_status_changed Consent required",)"
                               R"("state_changed Paused"])";
  for (const char* label : pages) {
    EXPECT_TRUE(pump_until([&] { return evaluate(label, "JSON.stringify(window.seen)") == expected; }, 10s))
        << label << " saw " << evaluate(label, "JSON.stringify(window.seen)");
  }
  ASSERT_TRUE(app->windows().show("quick"));
  EXPECT_TRUE(pump_until(
      [&] { return evaluate("quick", "String(document.body.innerText.includes('Paused until resumed'))") == "true"; },
      10s))
      << "the quick panel does not show the state it was sent while hidden";
  ASSERT_TRUE(app->windows().hide("quick"));
}

}  // namespace
}  // namespace zembo::platform
