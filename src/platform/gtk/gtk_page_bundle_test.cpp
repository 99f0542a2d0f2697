// The program's own pages, as the build embeds them, in WebKit on the test
// script's display: every declared page renders, reaches the host through
// the bridge's drag handling, takes the desktop's colour scheme, learns
// when its window is hidden and shown and receives every page event; and
// what only WebKit shows: how the pause menu is drawn and opened, how a
// shown window's first frames look.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/embedded_page_assets.h"
#include "core/activity/activity_records.h"
#include "core/json/json_codec.h"
#include "core/scheduler/scheduler.h"
#include "core/time/wall_clock.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_window_host.h"
#include "src/platform/gtk/testing/main_loop_pump.h"
#include "src/platform/gtk/testing/page_script.h"
#include "src/platform/gtk/testing/stand_in_desktop_portal.h"
#include "src/platform/gtk/testing/window_pixels.h"
#include "src/platform/gtk/testing/x_test_client.h"

namespace zembo::platform {
namespace {

using namespace std::chrono_literals;
using testing::css_colour;
using testing::pixel_of;
using testing::Rgb;
using testing::text_of;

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
    // No program behind the pages: a command answers what the test put in
    // `answers`, and any other command is unknown to the host.
    builder.page_command_handler([](shell::AppHandle&, const shell::PageCommand& command) {
      commands().push_back(command.window_label + " " + command.name + " " + command.args_json);
      const auto answer = answers().find(command.name);
      if (answer == answers().end()) return std::optional<shell::CommandAnswer>{};
      return std::optional<shell::CommandAnswer>{answer->second};
    });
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

  static bool listening(std::string_view label, std::string_view event) {
    PageWindow* window = app->window_host().find(label);
    return window != nullptr && app->listeners().listens(window->view_id, event);
  }

  // Shows the window once its page follows the state, then hands it `state`.
  static void show_with_state(std::string_view label, const std::string& state) {
    ASSERT_TRUE(pump_until([&] { return listening(label, "state_changed"); })) << label;
    ASSERT_TRUE(app->windows().show(label));
    ASSERT_TRUE(pump_until([&] { return evaluate(label, "String(document.hidden)") == "false"; })) << label;
    ASSERT_TRUE(app->pages().emit("state_changed", state));
  }

  static std::size_t commands_named(const std::string& window_and_command) {
    std::size_t count = 0;
    for (const std::string& sent : commands()) count += sent.starts_with(window_and_command + " ") ? 1 : 0;
    return count;
  }

  // Answers of the commands, compact JSON by command name.
  static std::map<std::string, std::string>& answers() {
    static std::map<std::string, std::string> table;
    return table;
  }
  // Every command a page sent: its window label, name and arguments.
  static std::vector<std::string>& commands() {
    static std::vector<std::string> sent;
    return sent;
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

std::string timer(const std::string& id, const std::string& name, const std::string& accent, int interval,
                  int remaining) {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","enabled":true,"priority":1,"intervalSecs":)" +
         std::to_string(interval) + R"(,"durationSecs":20,"remainingSecs":)" + std::to_string(remaining) +
         R"(,"progress":0.5,"accent":")" + accent + R"(","guidance":"Rest","snoozed":false,"bundledInto":null})";
}

// A RuntimeSnapshot of two running timers, with `active_break` (JSON) as its
// running break.
std::string runtime_snapshot(const std::string& active_break = "null") {
  return R"({"status":"Protecting your focus","paused":false,"pauseLabel":null,"idleSecs":0,"scheduleActive":true,)"
         R"("timers":[)" +
         timer("blink", "Blink", "mint", 300, 125) + "," + timer("lookaway", "Look Away", "sky", 600, 425) +
         R"(],"warning":null,"activeBreak":)" + active_break +
         R"(,"quietRemainingSecs":0,"priorityShieldBreakId":null,"nowEpochMs":1765000000000})";
}

std::string active_break(const std::string& id, const std::string& name, const std::string& accent) {
  return R"({"breakId":")" + id + R"(","name":")" + name +
         R"(","durationSecs":20,"remainingSecs":20,"startedAtEpochMs":1765000000000,)"
         R"("controlsUnlockAtEpochMs":1765000000000,"endEarlyAtEpochMs":1765000016000,"accent":")" +
         accent + R"(","guidance":"Rest your eyes","coveredBreakIds":[],"coveredBreakNames":[]})";
}

GdkWindow* gdk_window_of(std::string_view label, GtkApp& app) {
  PageWindow* window = app.window_host().find(label);
  return window == nullptr ? nullptr : gtk_widget_get_window(GTK_WIDGET(window->window));
}

// A primary break overlay as the break windows build it, left hidden.
shell::WindowOptions hidden_overlay(const std::string& label) {
  shell::WindowOptions options;
  options.label = label;
  options.page_address = "index.html#/overlay?primary=1";
  options.title = "Zembo break";
  options.inner_size = {1200, 700};
  options.position = shell::PhysicalPosition{0, 0};
  options.decorations = false;
  options.always_on_top = true;
  options.visible = false;
  return options;
}

// The colour at (x, y) of the first frame the window draws from now on, read
// back from the X server right after GTK has handed that frame over: what
// reached the screen, whatever the page meant to draw.
class FirstDrawnFrame {
 public:
  FirstDrawnFrame(GtkWindow* window, int x, int y, WebKitWebView* view = nullptr)
      : window_(window), clock_(gtk_widget_get_frame_clock(GTK_WIDGET(window))), view_(view), x_(x), y_(y) {
    draw_handler_ = g_signal_connect(window_, "draw", G_CALLBACK(on_draw), this);
    paint_handler_ = g_signal_connect(clock_, "after-paint", G_CALLBACK(on_after_paint), this);
  }
  ~FirstDrawnFrame() {
    g_signal_handler_disconnect(window_, draw_handler_);
    g_signal_handler_disconnect(clock_, paint_handler_);
  }
  FirstDrawnFrame(const FirstDrawnFrame&) = delete;
  FirstDrawnFrame& operator=(const FirstDrawnFrame&) = delete;

  const std::optional<Rgb>& colour() const { return colour_; }
  // Whether the view given had its page loaded when that frame was drawn.
  bool page_loaded_then() const { return page_loaded_then_; }

 private:
  static gboolean on_draw(GtkWidget*, cairo_t*, gpointer self) {
    static_cast<FirstDrawnFrame*>(self)->drawn_ = true;
    return FALSE;
  }
  // The frame clock ticks while nothing is drawn too.
  static void on_after_paint(GdkFrameClock*, gpointer data) {
    auto* self = static_cast<FirstDrawnFrame*>(data);
    if (!self->drawn_ || self->colour_) return;
    self->colour_ = pixel_of(gtk_widget_get_window(GTK_WIDGET(self->window_)), self->x_, self->y_);
    self->page_loaded_then_ = self->view_ != nullptr && !webkit_web_view_is_loading(self->view_) &&
                              webkit_web_view_get_estimated_load_progress(self->view_) == 1.0;
  }

  GtkWindow* window_;
  GdkFrameClock* clock_;
  WebKitWebView* view_;
  int x_;
  int y_;
  gulong draw_handler_ = 0;
  gulong paint_handler_ = 0;
  bool drawn_ = false;
  std::optional<Rgb> colour_;
  bool page_loaded_then_ = false;
};

// Chromium draws a closed list without a border and background of its own
// once the page gives it none; WebKitGTK draws a grey button with its own
// border unless the page turns the native look off. The picture is for
// people; the pixels along the list's top edge are for the test.
TEST_F(PageBundle, ThePauseMenuIsDrawnFlatOnThePanelNotAsANativeButton) {
  show_with_state("quick", runtime_snapshot());
  const std::string menu = "document.querySelector('.pause-control__menu')";
  ASSERT_TRUE(pump_until([&] { return evaluate("quick", "String(" + menu + " !== null)") == "true"; }));
  ASSERT_TRUE(pump_until([&] { return evaluate("quick", "document.fonts.status") == "loaded"; }));
  pump_until([] { return false; }, 500ms);

  GdkWindow* window = gdk_window_of("quick", *app);
  ASSERT_NE(window, nullptr);
  const std::filesystem::path out = ZEMBO_SCREENSHOT_DIR;
  std::filesystem::create_directories(out);
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
  ASSERT_NE(shot, nullptr);
  const std::string file = (out / "quick-panel-webkit.png").string();
  EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(shot);
  std::printf("screenshot: %s\n", file.c_str());

  const Rgb panel =
      css_colour(evaluate("quick", "getComputedStyle(document.querySelector('.pause-control')).backgroundColor"));
  ASSERT_NE(panel, Rgb{});
  const auto box = [&](const char* side) {
    return std::atoi(
        evaluate("quick", "String(Math.round(" + menu + ".getBoundingClientRect()." + side + "))").c_str());
  };
  const int left = box("left");
  const int right = box("right");
  const int top = box("top");
  ASSERT_GT(right - left, 100);
  // Above the text, short of the arrow at the right end.
  for (int x = left + 2; x < right - 40; x += 10) {
    for (int y : {top + 1, top + 4}) {
      EXPECT_EQ(text_of(pixel_of(window, x, y)), text_of(panel)) << "at " << x << "," << y;
    }
  }
  ASSERT_TRUE(app->windows().hide("quick"));
}

// The lists WebKit was asked to open, kept here instead of shown, so no
// real menu grabs the test's input.
struct OptionMenus {
  int opened = 0;
  WebKitOptionMenu* open = nullptr;

  // Picks the entry at `index` as a person would, or none, and closes the list.
  std::string close(int index = -1) {
    std::string picked;
    if (open == nullptr) return picked;
    if (index >= 0) {
      picked = webkit_option_menu_item_get_label(webkit_option_menu_get_item(open, static_cast<guint>(index)));
      webkit_option_menu_activate_item(open, static_cast<guint>(index));
    }
    webkit_option_menu_close(open);
    g_object_unref(open);
    open = nullptr;
    return picked;
  }
};

gboolean on_show_option_menu(WebKitWebView*, WebKitOptionMenu* menu, GdkEvent*, GdkRectangle*, gpointer data) {
  auto* menus = static_cast<OptionMenus*>(data);
  ++menus->opened;
  menus->open = WEBKIT_OPTION_MENU(g_object_ref(menu));
  return TRUE;
}

// A closed list may take the arrow, Page, Home and End keys and letters as a
// choice of another entry; on the pause menu such a key opens the list
// instead, so only an entry picked from the open list pauses anything. In
// WebKitGTK (2.50) a select has no showPicker() to open it with, and a closed
// one takes Right like Down and ignores Shift, Ctrl and Alt: Ctrl+End chose
// "Until I resume". (The window manager keeps Ctrl+Alt and Shift+Alt with an
// arrow for itself.)
TEST_F(PageBundle, KeysOnTheClosedPauseMenuOpenTheListAndChooseNothing) {
  show_with_state("quick", runtime_snapshot());
  const std::string menu = "document.querySelector('.pause-control__menu')";
  ASSERT_TRUE(pump_until([&] { return evaluate("quick", "String(" + menu + " !== null)") == "true"; }));
  PageWindow* quick = app->window_host().find("quick");
  ASSERT_TRUE(app->windows().focus("quick"));
  ASSERT_TRUE(pump_until([&] { return gtk_window_is_active(quick->window) == TRUE; }, 10s));
  ASSERT_EQ(evaluate("quick", menu + ".focus(); String(document.activeElement === " + menu + ")"), "true");

  OptionMenus menus;
  const gulong handler = g_signal_connect(quick->view, "show-option-menu", G_CALLBACK(on_show_option_menu), &menus);
  testing::XTestClient x;
  ASSERT_TRUE(x.connected());
  answers()["pause"] = "null";
  const std::size_t pauses = commands_named("quick pause");
  const struct {
    const char* name;
    std::uint32_t keysym;
  } keys[] = {{"Down", 0xff54}, {"Up", 0xff52},  {"Right", 0xff53},     {"Left", 0xff51},
              {"Home", 0xff50}, {"End", 0xff57}, {"Page_Down", 0xff56}, {"Page_Up", 0xff55}};
  const struct {
    const char* name;
    std::initializer_list<std::uint32_t> held;
  } modifiers[] = {{"", {}}, {"Shift+", {0xffe1}}, {"Ctrl+", {0xffe3}}, {"Alt+", {0xffe9}}};
  const auto opens_the_list = [&](const std::string& name, std::uint32_t keysym,
                                  std::initializer_list<std::uint32_t> held) {
    const int before = menus.opened;
    ASSERT_TRUE(x.tap_key(keysym, held)) << name;
    EXPECT_TRUE(pump_until([&] { return menus.opened == before + 1; }, 5s)) << name << " did not open the list";
    menus.close();
    EXPECT_EQ(evaluate("quick", menu + ".value"), "") << name;
  };
  for (const auto& modifier : modifiers) {
    for (const auto& key : keys) opens_the_list(std::string(modifier.name) + key.name, key.keysym, modifier.held);
  }
  // Letters would choose by type-ahead.
  opens_the_list("f", 'f', {});
  opens_the_list("u", 'u', {});
  EXPECT_EQ(commands_named("quick pause"), pauses) << "a key on the closed list paused the breaks";

  const int before = menus.opened;
  ASSERT_TRUE(x.tap_key(0xff54));
  ASSERT_TRUE(pump_until([&] { return menus.opened == before + 1; }, 5s));
  EXPECT_EQ(menus.close(2), "For 1 hour");
  ASSERT_TRUE(pump_until([&] { return commands_named("quick pause") == pauses + 1; }, 5s));
  EXPECT_EQ(commands().back(), R"(quick pause {"mode":"1h"})");
  EXPECT_EQ(evaluate("quick", menu + ".value"), "");

  g_signal_handler_disconnect(quick->view, handler);
  menus.close();
  answers().erase("pause");
  ASSERT_TRUE(app->windows().hide("quick"));
}

// A hidden page keeps only the latest state and is handed it on
// "visibilitychange" when its window is shown. It must draw that state in its
// first frame: were it drawn a task later, the first frame would still show
// what the page showed before (the previous break, the empty sheet after it)
// right over the new break. So the look-away break handed over must be in the
// page when "visibilitychange" returns and at the first frame the page draws
// (its first animation frame), and then on the screen.
//
// The window must also put that frame on the screen first: a web view keeps
// the last frame it had when its window was hidden, here the blink break,
// and paints it as soon as the window is shown, before the page's new frame
// reaches it, unless the host holds the window's drawing back.
TEST_F(PageBundle, AShownOverlayDrawsTheBreakItWasHandedInItsFirstFrame) {
  answers()["get_settings"] = R"({"experience":{"reducedMotion":true}})";
  const shell::WindowOptions options = hidden_overlay("overlay-0");
  ASSERT_TRUE(app->windows().build_window(options));
  GdkWindow* window = gdk_window_of("overlay-0", *app);
  ASSERT_NE(window, nullptr);
  const std::string shell_class = "document.querySelector('main').className";
  const auto scene_panel = [&] {
    return css_colour(
        evaluate("overlay-0", "getComputedStyle(document.querySelector('main')).getPropertyValue('--scene-panel')"));
  };
  // On the scene's right-hand panel, below the illustration.
  const int panel_x = 700;
  const int panel_y = 690;
  const auto scene_drawn = [&](const std::string& break_id) {
    if (!pump_until([&] {
          return evaluate("overlay-0", shell_class).find("overlay-shell--" + break_id) != std::string::npos;
        })) {
      return false;
    }
    const Rgb panel = scene_panel();
    return panel != Rgb{} && pump_until([&] { return pixel_of(window, panel_x, panel_y) == panel; }, 10s);
  };

  show_with_state("overlay-0", runtime_snapshot(active_break("blink", "Blink", "mint")));
  ASSERT_TRUE(scene_drawn("blink"));
  const Rgb blink_panel = scene_panel();

  // The break ends as the host ends it: the window is hidden, then the state
  // without a break follows. The next break reaches the page while its window
  // is still hidden.
  ASSERT_TRUE(app->windows().hide("overlay-0"));
  ASSERT_TRUE(app->pages().emit("state_changed", runtime_snapshot()));
  ASSERT_TRUE(pump_until([&] { return evaluate("overlay-0", "String(document.hidden)") == "true"; }));
  ASSERT_TRUE(app->pages().emit("state_changed", runtime_snapshot(active_break("lookaway", "Look Away", "sky"))));
  pump_until([] { return false; }, 300ms);

  // Listens after the page's own listener, so it sees what the hand-over left.
  ASSERT_EQ(evaluate("overlay-0",
                     "window.shownScenes = [];"
                     "document.addEventListener('visibilitychange', () => {"
                     "  if (document.hidden) return;"
                     "  const scene = () => document.querySelector('main').className;"
                     "  shownScenes.push('handed over: ' + scene());"
                     "  requestAnimationFrame(() => shownScenes.push('first frame: ' + scene()));"
                     "}, { once: true });"
                     "'listening'"),
            "listening");
  FirstDrawnFrame first_drawn(app->window_host().find("overlay-0")->window, panel_x, panel_y);
  ASSERT_TRUE(app->windows().show("overlay-0"));
  EXPECT_TRUE(scene_drawn("lookaway"));
  EXPECT_EQ(evaluate("overlay-0", "shownScenes.join(' | ')"),
            "handed over: overlay-shell overlay-shell--lookaway accent-sky | "
            "first frame: overlay-shell overlay-shell--lookaway accent-sky");
  ASSERT_TRUE(first_drawn.colour().has_value());
  const Rgb lookaway_panel = scene_panel();
  ASSERT_NE(lookaway_panel, blink_panel);
  EXPECT_EQ(text_of(*first_drawn.colour()), text_of(lookaway_panel))
      << (*first_drawn.colour() == blink_panel ? "the window first drew the blink break again" : "");

  ASSERT_TRUE(app->windows().hide("overlay-0"));
  answers().erase("get_settings");
}

// A break that comes without a heads-up (taken from the tray) builds its
// overlay and shows it at once, in a web process that has only just started:
// the window stays undrawn until its page has loaded, so that its first
// frame is one of the page, not an empty window.
TEST_F(PageBundle, AnOverlayShownAsItIsBuiltFirstDrawsItsLoadedPage) {
  answers()["get_settings"] = R"({"experience":{"reducedMotion":true}})";
  answers()["get_state"] = runtime_snapshot(active_break("posture", "Correct Posture", "coral"));
  shell::WindowOptions options = hidden_overlay("overlay-1");
  options.own_web_process = true;
  ASSERT_TRUE(app->windows().build_window(options));
  {
    const PageWindow* built = app->window_host().find("overlay-1");
    FirstDrawnFrame first_drawn(built->window, 700, 690, built->view);
    ASSERT_TRUE(app->windows().show("overlay-1"));
    ASSERT_TRUE(pump_until([&] { return first_drawn.colour().has_value(); }, 10s));
    EXPECT_TRUE(first_drawn.page_loaded_then());
    EXPECT_TRUE(pump_until([&] {
      return evaluate("overlay-1", "document.querySelector('main')?.className ?? ''").find("overlay-shell--posture") !=
             std::string::npos;
    }));
  }
  ASSERT_TRUE(app->windows().destroy_window("overlay-1"));
  answers().erase("get_state");
  answers().erase("get_settings");
}

// The dashboard's window is loaded hidden at start-up; every showing reads
// the dashboard again, once.
TEST_F(PageBundle, TheDashboardReadsAgainEachTimeItsWindowIsShown) {
  answers()["query_activity_dashboard"] =
      R"({"rangeDays":90,"sessions":[],"activities":[],"categoryTotals":{},"daily":[],"pendingReviews":0,)"
      R"("activeSecs":0.0,"breakSecs":0.0})";
  answers()["get_tracking_status"] =
      R"({"consented":true,"enabled":true,"paused":false,"status":"Tracking activity","currentSessionId":null,)"
      R"("currentSessionActiveSecs":0.0,"sessionTargetSecs":7200.0,"pendingReviews":0})";
  answers()["get_current_session"] = "null";
  const std::string rendered = "String(document.querySelector('.dashboard-shell') !== null)";
  ASSERT_TRUE(pump_until([&] { return evaluate("dashboard", rendered) == "true"; }));
  pump_until([] { return false; }, 300ms);
  const std::string reads = "dashboard query_activity_dashboard";
  for (std::size_t showing = 1; showing <= 2; ++showing) {
    const std::size_t before = commands_named(reads);
    ASSERT_TRUE(app->windows().show("dashboard"));
    EXPECT_TRUE(pump_until([&] { return commands_named(reads) == before + 1; }, 10s)) << "showing " << showing;
    pump_until([] { return false; }, 500ms);
    EXPECT_EQ(commands_named(reads), before + 1) << "showing " << showing;
    ASSERT_TRUE(app->windows().hide("dashboard"));
    ASSERT_TRUE(pump_until([&] { return evaluate("dashboard", "String(document.hidden)") == "true"; }));
  }
  answers().erase("query_activity_dashboard");
  answers().erase("get_tracking_status");
  answers().erase("get_current_session");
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
