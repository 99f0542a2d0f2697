#include "src/app/tray_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "src/commands/testing/command_fixture.h"
#include "src/shell/testing/failing_thread_creation.h"

namespace zembo::app {
namespace {

using commands::testing::CommandFixture;
using ::testing::Contains;
using ::testing::HasSubstr;

class TrayHandlersTest : public CommandFixture {
 protected:
  void declare_panels() {
    for (const char* label : {"quick", "settings", "dashboard"}) {
      shell::WindowOptions options;
      options.label = label;
      options.visible = false;
      ASSERT_TRUE(app_.window_host.build_window(options));
    }
    app_.log->clear();
  }
  bool visible(std::string_view label) { return app_.window_host.window(label).value().visible; }
  bool paused() { return state_->scheduler_lock.lock().value()->snapshot(clock_->now_epoch_ms()).paused; }
  bool tracking_paused() { return state_->activity_lock.lock().value()->status().value().paused; }
  // Paused, and the journal's last line is the pause with this label.
  bool paused_for(const std::string& label) {
    const nlohmann::json last = nlohmann::json::parse(journal_lines().back());
    return paused() && last["type"] == "app_paused" && last["payload"] == nlohmann::json({{"label", label}});
  }
  bool resumed() { return !paused() && journal_kinds().back() == "app_resumed"; }
};

TEST_F(TrayHandlersTest, OnlyTheReleaseOfALeftClickTogglesTheQuickPanel) {
  start();
  declare_panels();
  using shell::ButtonState;
  using shell::MouseButton;
  using shell::TrayEventKind;
  const shell::TrayIconEvent ignored[] = {
      {TrayEventKind::click, MouseButton::left, ButtonState::down},
      {TrayEventKind::click, MouseButton::right, ButtonState::up},
      {TrayEventKind::click, MouseButton::middle, ButtonState::up},
      {TrayEventKind::double_click, MouseButton::left, ButtonState::up},
      {TrayEventKind::enter, MouseButton::left, ButtonState::up},
      {TrayEventKind::move, MouseButton::left, ButtonState::up},
      {TrayEventKind::leave, MouseButton::left, ButtonState::up},
  };
  for (const auto& event : ignored) handle_tray_icon_event(app_, event);
  EXPECT_TRUE(app_.log->entries().empty());

  const shell::TrayIconEvent release{TrayEventKind::click, MouseButton::left, ButtonState::up};
  handle_tray_icon_event(app_, release);
  EXPECT_TRUE(visible("quick"));
  handle_tray_icon_event(app_, release);
  EXPECT_FALSE(visible("quick"));
}

TEST_F(TrayHandlersTest, MenuItemsDoTheirRowAndNothingElse) {
  start(tracking_settings());
  declare_panels();
  struct Row {
    std::string id;
    std::function<bool()> done;
  };
  const Row rows[] = {
      {"open", [&] { return visible("quick"); }},
      {"settings", [&] { return visible("settings"); }},
      {"dashboard", [&] { return visible("dashboard"); }},
      // Each pause from unpaused, so each row's own mode shows in its label.
      {"pause-15", [&] { return paused_for("15 minutes"); }},
      {"resume", [&] { return resumed(); }},
      {"pause-60", [&] { return paused_for("1 hour"); }},
      {"resume", [&] { return resumed(); }},
      {"pause-today", [&] { return paused_for("rest of day"); }},
      {"resume", [&] { return resumed(); }},
      {"pause-until", [&] { return paused_for("until resumed"); }},
      {"resume", [&] { return resumed(); }},
      {"take-break", [&] { return journal_kinds().back() == "break_started"; }},
      {"pause-tracking", [&] { return tracking_paused(); }},
      {"resume-tracking", [&] { return !tracking_paused(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    handle_tray_menu_event(app_, row.id);
    settle();
    EXPECT_TRUE(row.done());
  }
  // The tracking items refresh the pages and the tooltip but journal nothing.
  EXPECT_THAT(event_names(), Contains("tracking_status_changed"));
  EXPECT_EQ(app_.desktop_services.tooltips["zembo-tray"], "Zembo - Protecting your focus");
  for (const auto& kind : journal_kinds()) EXPECT_THAT(kind, ::testing::Not(HasSubstr("tracking")));
}

TEST_F(TrayHandlersTest, UnknownIdsAndOtherLetterCasesAreIgnored) {
  start();
  declare_panels();
  for (const char* id : {"Quit", "OPEN", "pause_15", "", "open ", "exit"}) handle_tray_menu_event(app_, id);
  settle();
  EXPECT_TRUE(app_.log->entries().empty());
  EXPECT_TRUE(journal_kinds().empty());
  EXPECT_TRUE(app_.desktop_services.exit_codes.empty());
}

TEST_F(TrayHandlersTest, TakeBreakWithoutALookAwayBreakDoesNothing) {
  Settings settings = Settings::defaults();
  std::erase_if(settings.breaks, [](const BreakDefinition& b) { return b.id == "lookaway"; });
  start(settings);
  const std::string state_file = file(paths_.state_file);
  handle_tray_menu_event(app_, "take-break");
  EXPECT_TRUE(journal_kinds().empty());
  EXPECT_TRUE(app_.page_bus.events().empty());
  EXPECT_EQ(file(paths_.state_file), state_file);
}

// Quit waits for the commands already queued, asks the loop to end with 0
// (so no later start is taken from then on), then stops once; failures of
// items are dropped, never thrown.
TEST_F(TrayHandlersTest, QuitRunsAfterQueuedWorkAsksToEndThenStops) {
  start(tracking_settings());
  std::vector<std::string> journal_at_exit;
  app_.desktop_services.on_exit = [&] { journal_at_exit = journal_kinds(); };
  std::optional<shell::CommandOutcome> deletion =
      commands::handle_page_command(app_, {"delete_activity_history", "{}", "dashboard"});
  ASSERT_TRUE(deletion);
  handle_tray_menu_event(app_, "quit");
  EXPECT_EQ(wait(std::get<shell::DeferredAnswer>(*deletion)), std::string("null"));
  settle();
  EXPECT_EQ(app_.desktop_services.exit_codes, std::vector<int>{0});
  EXPECT_EQ(journal_at_exit, std::vector<std::string>{"activity_history_deleted"});
  EXPECT_EQ(journal_kinds(), (std::vector<std::string>{"activity_history_deleted", "app_stopped"}));
  EXPECT_THAT(log_text(), HasSubstr("[INFO] Zembo stopped"));

  handle_tray_menu_event(app_, "quit");
  settle();
  EXPECT_EQ(journal_kinds().size(), 2u) << "the stop runs once";
}

// With no thread to give for the command worker, nothing can be queued on
// it: "Exit" still quits, at once.
TEST_F(TrayHandlersTest, QuitWithoutACommandWorkerQuitsAtOnce) {
  start();
  {
    shell::testing::FailingThreadCreation no_threads;
    handle_tray_menu_event(app_, "quit");
  }
  app_.run_posted();
  EXPECT_EQ(app_.desktop_services.exit_codes, std::vector<int>{0});
  EXPECT_EQ(journal_kinds(), std::vector<std::string>{"app_stopped"});
}

// A failure inside an item goes no further than the item: nothing is
// thrown into the event loop, logged or shown, and the lock it unwound
// through is poisoned. "pause-15" fails in the state it sends under the
// scheduler lock, "pause-tracking" in the tracking state it sends with no
// lock held; what each did before its failure stays.
TEST_F(TrayHandlersTest, FailuresOfItemsAreDropped) {
  start(tracking_settings());
  declare_panels();
  app_.throw_on_emit = true;
  handle_tray_menu_event(app_, "pause-15");
  handle_tray_menu_event(app_, "pause-tracking");
  settle();
  app_.throw_on_emit = false;

  EXPECT_TRUE(state_->scheduler_lock.poisoned());
  EXPECT_FALSE(state_->activity_lock.poisoned());
  EXPECT_EQ(journal_kinds(), std::vector<std::string>{"app_paused"});
  EXPECT_TRUE(tracking_paused());
  EXPECT_EQ(log_text(), "");

  for (const char* id : {"pause-60", "resume", "take-break"}) handle_tray_menu_event(app_, id);
  settle();
  EXPECT_EQ(journal_kinds(), std::vector<std::string>{"app_paused"}) << "poisoned: the break items do nothing";
  handle_tray_menu_event(app_, "resume-tracking");
  handle_tray_menu_event(app_, "open");
  settle();
  EXPECT_FALSE(tracking_paused());
  EXPECT_TRUE(visible("quick"));

  state_->activity_lock.mark_poisoned();
  const auto sent = app_.page_bus.events().size();
  handle_tray_menu_event(app_, "pause-tracking");
  settle();
  EXPECT_EQ(app_.page_bus.events().size(), sent) << "poisoned: the tracking items do nothing";
}

}  // namespace
}  // namespace zembo::app
