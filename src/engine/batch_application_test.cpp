/*
 * Runs scheduler batches through the real queue and compares the resulting window calls, page
 * events, journal kinds, saved file and error lines. A `pass` lets the scheduler tick and leaves
 * its batch queued; `drain` is the main thread's turn. Holding back the `drain`, or making a
 * direct scheduler change before it, produces the late and overtaken batches that several cases
 * are about. The scenarios use one break, "blink", with a heads-up of ten seconds and a length of
 * twenty.
 */
#include "src/engine/batch_application.h"

#include <gtest/gtest.h>

#include "core/json/json_codec.h"
#include "src/engine/testing/engine_fixture.h"

namespace zembo::engine {
namespace {

using Lines = std::vector<std::string>;
using testing::EngineFixture;

// With 60 seconds already counted, the first pass raises the heads-up.
state::testing::StateOptions due_now() { return {.blink_elapsed_secs = 60.0}; }

// What the pages must be told of "blink", built from its settings, not from
// what was sent.
BreakWarning blink_warning(std::int64_t ends_at) {
  // The accent and the guidance come from the settings, so a field lost between settings and page
  // shows up as a difference.
  const BreakDefinition blink = state::testing::one_break_settings().breaks.front();
  return {.break_id = "blink",
          .name = "Blink",
          .ends_at_epoch_ms = ends_at,
          .accent = blink.accent,
          .guidance = blink.guidance,
          .covered_break_ids = {},
          .covered_break_names = {}};
}
// The state at the very start: the remaining time equals the duration, and the controls unlock at
// once.
ActiveBreak blink_break(std::int64_t started_at) {
  const BreakDefinition blink = state::testing::one_break_settings().breaks.front();
  return {.break_id = "blink",
          .name = "Blink",
          .duration_secs = 20,
          .remaining_secs = 20,
          .started_at_epoch_ms = started_at,
          .controls_unlock_at_epoch_ms = started_at,
          .end_early_at_epoch_ms = started_at + 16'000,  // 80 % of the 20 seconds
          .accent = blink.accent,
          .guidance = blink.guidance,
          .covered_break_ids = {},
          .covered_break_names = {}};
}

// Holds the steps most cases begin with. The fixture member is constructed before the
// constructor's body runs, so the body can already script it.
class BatchApplication : public ::testing::Test {
 protected:
  BatchApplication() {
    // A single monitor means a single overlay, "overlay-0". It is sized from the first rectangle,
    // 1920x1080, not from the second, which is 40 lower.
    fixture.app.window_host.scripted_monitors = {{"only", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
    // The window that had the focus before the break; 42 is what the focus cases expect to see
    // stored and given back.
    fixture.probe->set_last_external_window(platform::FocusRestoreTarget{42});
  }

  // The heads-up is on screen.
  void warn() {
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(fixture.pass(), PassOutcome::ran);
    fixture.drain();
  }
  // The break is running with its overlay.
  void start_break() {
    warn();
    // Ten seconds use up the heads-up's countdown, so this pass starts the break.
    fixture.pass(10.0);
    fixture.drain();
  }
  void clear_log() { fixture.app.log->clear(); }

  Lines window_and_event_calls() const {
    // Leaves out the state, tick, tracking and visibility calls that accompany the effects, so the
    // remaining window calls and break events can be compared as an exact list.
    return fixture.calls_without({"emit state_changed", "emit break_tick", "emit tracking_status_changed",
                                  "emit current_session_changed", "set_tray_tooltip", "is_visible"});
  }

  EngineFixture fixture{due_now()};
};

TEST_F(BatchApplication, AWarningShowsTheHeadsUpThenTellsThePages) {
  warn();
  // The page event comes after "show warning", when the window is already up. Its end time is one
  // second for the pass plus ten of countdown: 11,000 ms after the start.
  EXPECT_EQ(window_and_event_calls(),
            (Lines{"build_window warning index.html#/warning", "primary_monitor", "outer_size warning",
                   "set_position warning 1474,756", "show warning",
                   "emit break_warning " + json::to_compact_text(blink_warning(state::testing::kStartMs + 11'000))}));
  EXPECT_EQ(fixture.event_names(), (Lines{"break_warning", "state_changed"}));
  EXPECT_EQ(fixture.journal_kinds(), Lines{"break_warning"});
  // The file exists because the batch was applied to its end, where the runtime state is saved.
  EXPECT_TRUE(std::filesystem::exists(fixture.paths().state_file));
}

TEST_F(BatchApplication, TheWarningCountdownRestartsWhenTheHeadsUpIsOnScreen) {
  ASSERT_EQ(fixture.pass(), PassOutcome::ran);
  // The scheduler set the end at 11,000 ms; applied 700 ms later, the event must say 11,700.
  fixture.clock->advance(700);  // the main thread got to it a little later
  fixture.drain();
  const std::string sent = fixture.events_named("break_warning").at(0);
  EXPECT_NE(sent.find("\"endsAtEpochMs\":" + std::to_string(state::testing::kStartMs + 1'000 + 700 + 10'000)),
            std::string::npos)
      << sent;
}

TEST_F(BatchApplication, ABreakHidesTheHeadsUpCoversTheScreenAndRemembersTheFocus) {
  warn();
  clear_log();
  fixture.pass(10.0);
  fixture.drain();
  // The heads-up is hidden twice: once for the close event ahead of the break, once by the start
  // of the break itself. The start time is 11,000 ms, one second for the first pass and ten for
  // the second.
  EXPECT_EQ(window_and_event_calls(),
            (Lines{"hide warning", "hide warning", "monitors", "cursor_position",
                   "build_window overlay-0 index.html#/overlay?primary=1", "set_fullscreen overlay-0 off",
                   "set_position overlay-0 0,0", "set_size overlay-0 1920x1080", "set_focusable overlay-0 on",
                   "emit overlay_role_changed true", "set_fullscreen overlay-0 on", "show overlay-0", "focus overlay-0",
                   "emit break_started " + json::to_compact_text(blink_break(state::testing::kStartMs + 11'000))}));
  // The target is there after the overlays took the focus, which shows that it was read
  // beforehand.
  auto target = fixture.state->focus_restore.lock();
  ASSERT_TRUE(target);
  EXPECT_EQ(**target, platform::FocusRestoreTarget{42});
}

TEST_F(BatchApplication, WhileABreakRunsEveryStateIsFollowedByOneTick) {
  start_break();
  // Counting from here leaves out the events of the break's start, so exactly two new ones belong
  // to this pass.
  const auto before = fixture.app.page_bus.events().size();
  fixture.pass();
  fixture.drain();
  const auto events = fixture.app.page_bus.events();
  ASSERT_EQ(events.size(), before + 2);
  EXPECT_EQ(events[before].name, "state_changed");
  EXPECT_EQ(events[before + 1].name, "break_tick");
}

TEST_F(BatchApplication, TheEndOfABreakDestroysTheOverlaysAndGivesTheFocusBack) {
  start_break();
  clear_log();
  // Twenty seconds in one pass, the break's full length.
  fixture.pass(20.0);  // the whole break
  fixture.drain();
  EXPECT_EQ(fixture.probe->restored_targets(), std::vector<platform::FocusRestoreTarget>{{42}});
  EXPECT_EQ(fixture.events_named("break_ended"),
            Lines{R"({"automatic":false,"breakId":"blink","outcome":"completed"})"});
  EXPECT_FALSE(fixture.app.window_host.has_window("overlay-0"));
  // A second close finds nobody to give the focus to.
  ASSERT_TRUE(process_events(fixture.app, *fixture.state, {EngineEvent::CloseOverlays{}}));
  // Still one: the first close emptied the slot.
  EXPECT_EQ(fixture.probe->restored_targets().size(), 1u);
}

TEST_F(BatchApplication, ANewBreakInTheSameBatchKeepsTheFocusOnTheOverlays) {
  start_break();
  // A different target from the 42 stored at the first start, so the two can be told apart below.
  fixture.probe->set_last_external_window(platform::FocusRestoreTarget{77});
  auto applied = apply_scheduler_operation(fixture.app, *fixture.state, [](Scheduler& scheduler, std::int64_t now) {
    // What a tick reports when one break ends and the next starts at once.
    auto events = scheduler.skip_break("blink");
    // A refusal of either step is passed on as the operation's answer, and the assertion below
    // prints it.
    if (!events) return events;
    auto started = scheduler.start_break("blink", now);
    if (!started) return started;
    events->insert(events->end(), started->begin(), started->end());
    return events;
  });
  ASSERT_TRUE(applied) << applied.error();
  // The close of the first break would normally give the focus back to 42; the start in the same
  // batch prevents that.
  EXPECT_TRUE(fixture.probe->restored_targets().empty());
  EXPECT_TRUE(fixture.app.window_host.window("overlay-0")->visible);
  auto target = fixture.state->focus_restore.lock();
  // The second start stored its own target in place of the dropped one.
  EXPECT_EQ(**target, platform::FocusRestoreTarget{77});
}

TEST_F(BatchApplication, AHeadsUpThatCannotBeShownEndsTheBatchAfterItsJournalLine) {
  // The batch stops at its first event: the journal line is already written, while the page events
  // and the save that come later are missing.
  fixture.app.window_host.fail_next("build_window", "no more windows");
  fixture.pass();
  fixture.drain();
  EXPECT_EQ(fixture.journal_kinds(), Lines{"break_warning"});
  EXPECT_TRUE(fixture.event_names().empty());
  EXPECT_FALSE(std::filesystem::exists(fixture.paths().state_file));
  // The engine's own batch has no caller to answer, so the window's error text ends up in the log.
  EXPECT_EQ(fixture.log_messages(), Lines{"[ERROR] Scheduler event failed: no more windows"});
}

TEST_F(BatchApplication, BreakEndedCarriesOnlyTheKeysOfItsOutcome) {
  struct Case {
    EngineEvent event;
    std::string payload;
  };
  // `automatic` belongs to a completed break and `minutes` to a snoozed one; comparing whole texts
  // also catches a key that should not be there.
  const Case cases[] = {
      {EngineEvent::BreakCompleted{"walk", true}, R"({"automatic":true,"breakId":"walk","outcome":"completed"})"},
      {EngineEvent::BreakSkipped{"blink"}, R"({"breakId":"blink","outcome":"skipped"})"},
      {EngineEvent::BreakSnoozed{"posture", 10}, R"({"breakId":"posture","minutes":10,"outcome":"snoozed"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(break_ended_payload(c.event), c.payload);
}

TEST_F(BatchApplication, AnEmptyBatchStillSavesAndSendsTheStateOnce) {
  // Even with no events to apply, the end of the batch saves the state and tells the pages.
  auto applied = apply_scheduler_operation(fixture.app, *fixture.state,
                                           [](Scheduler&, std::int64_t) { return std::vector<EngineEvent>{}; });
  ASSERT_TRUE(applied);
  EXPECT_EQ(fixture.event_names(), Lines{"state_changed"});
  EXPECT_TRUE(std::filesystem::exists(fixture.paths().state_file));
}

TEST_F(BatchApplication, APauseTheSchedulerRefusesSendsNothing) {
  // A mode the scheduler does not know. The refusal comes before a batch is queued, so there is
  // nothing to apply.
  auto paused = perform_pause(fixture.app, *fixture.state, "fortnight");
  ASSERT_FALSE(paused);
  EXPECT_EQ(paused.error(), "Unknown pause mode");
  EXPECT_TRUE(fixture.app.log->entries().empty());
  EXPECT_TRUE(fixture.journal_kinds().empty());

  // On the same fixture, so the single journal line and the single event also show that the
  // refused call left nothing in the queue.
  ASSERT_TRUE(perform_pause(fixture.app, *fixture.state, "1h"));
  EXPECT_EQ(fixture.journal_kinds(), Lines{"app_paused"});
  EXPECT_EQ(fixture.event_names(), Lines{"state_changed"});
}

// The tick's [close-warning, break started] is queued when the user snoozes
// from the heads-up: the overlays must not go up for a break that no longer
// runs.
TEST_F(BatchApplication, ABreakSnoozedBeforeItsStartWasAppliedShowsNoOverlay) {
  warn();
  clear_log();
  fixture.pass(10.0);  // queued, not applied yet
  // The snooze is queued behind the tick's batch, and the call applies both in order. By then the
  // scheduler has no running break, so the start is journaled but brings up no overlay.
  auto snoozed = apply_scheduler_operation(fixture.app, *fixture.state, [](Scheduler& scheduler, std::int64_t now) {
    return scheduler.snooze_break("blink", 5, now);
  });
  ASSERT_TRUE(snoozed) << snoozed.error();
  // The queue is already empty; this later turn must not bring the overlay back.
  fixture.drain();

  EXPECT_FALSE(fixture.app.window_host.has_window("overlay-0"));
  EXPECT_TRUE(fixture.events_named("break_started").empty());
  EXPECT_EQ(fixture.events_named("break_ended"), Lines{R"({"breakId":"blink","minutes":5,"outcome":"snoozed"})"});
  EXPECT_FALSE(fixture.app.window_host.window("warning")->visible);
  // The scheduler did start and then snooze it: the journal says so.
  EXPECT_EQ(fixture.journal_kinds(),
            (Lines{"break_warning", "break_started", "priority_shield_started", "break_snoozed"}));
}

// Two ticks queued before the main thread's turn: the heads-up of the first
// must not appear over the break the second started.
TEST_F(BatchApplication, AWarningOvertakenByItsBreakIsNeverShown) {
  // Queues the heads-up without applying it; the next pass replaces it in the scheduler with the
  // running break.
  fixture.pass();
  fixture.pass(10.0);
  fixture.drain();

  // The window was never built, not merely hidden again.
  EXPECT_FALSE(fixture.app.window_host.has_window("warning"));
  EXPECT_TRUE(fixture.events_named("break_warning").empty());
  EXPECT_TRUE(fixture.app.window_host.window("overlay-0")->visible);
  EXPECT_EQ(fixture.events_named("break_started").size(), 1u);
}

TEST_F(BatchApplication, BatchesAreAppliedInTheOrderTheSchedulerMadeThem) {
  fixture.pass();  // warning, queued
  // This call applies the waiting tick first and then its own skip, with no `drain` needed.
  auto skipped = apply_scheduler_operation(fixture.app, *fixture.state, [](Scheduler& scheduler, std::int64_t) {
    return scheduler.skip_break("blink");
  });
  ASSERT_TRUE(skipped);
  // The tick's batch went first (and found its warning gone), then the skip.
  EXPECT_EQ(fixture.journal_kinds(), (Lines{"break_warning", "break_skipped"}));
  // The skip had already removed the warning from the scheduler when the older batch was applied,
  // so no window was built for it.
  EXPECT_FALSE(fixture.app.window_host.has_window("warning"));
  EXPECT_EQ(fixture.events_named("break_ended"), Lines{R"({"breakId":"blink","outcome":"skipped"})"});
}

// Only the main thread applies batches, so an answer given anywhere else
// could not say whether the batch worked: the call is refused before the
// scheduler changes.
TEST_F(BatchApplication, ASchedulerChangeOffTheMainThreadIsRefusedAndChangesNothing) {
  // An id that belongs to no running thread, so the test's thread is treated as a foreign one.
  fixture.app.main_thread_id = std::thread::id();
  bool ran = false;
  auto applied = apply_scheduler_operation(fixture.app, *fixture.state, [&](Scheduler& scheduler, std::int64_t now) {
    ran = true;
    return scheduler.pause("1h", now);
  });
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error(), std::string(off_main_thread_text));
  EXPECT_FALSE(ran);
  // The call is neither queued nor posted for later: a refused change has to be made again by its
  // caller.
  EXPECT_TRUE(fixture.state->batches.empty());
  EXPECT_EQ(fixture.app.posted_count(), 0u);
  // The temporary lock guard lives to the end of this statement, so the snapshot is read with the
  // lock held.
  EXPECT_FALSE(fixture.state->scheduler_lock.lock().value()->snapshot(fixture.clock->now_epoch_ms()).paused);
}

TEST_F(BatchApplication, APoisonedLockStopsEveryUserOfTheScheduler) {
  fixture.state->scheduler_lock.mark_poisoned();
  const std::string text = "poisoned lock: another task failed inside";
  // With no events to apply, the error can only come from saving the runtime state.
  EXPECT_EQ(process_events(fixture.app, *fixture.state, {}).error(), text);
  EXPECT_EQ(perform_pause(fixture.app, *fixture.state, "1h").error(), text);
  EXPECT_EQ(apply_scheduler_operation(fixture.app, *fixture.state,
                                      [](Scheduler&, std::int64_t) { return std::vector<EngineEvent>{}; })
                .error(),
            text);
  // Has no result to carry the error, so it stays silent.
  emit_state(fixture.app, *fixture.state);
  EXPECT_TRUE(fixture.event_names().empty());
}

TEST_F(BatchApplication, APoisonedFocusLockEndsABreakStartWithItsText) {
  warn();
  // Poisoned after the heads-up, so the first use of this lock is the break's start. That start
  // fails while emptying the slot, before its overlays and its page event.
  fixture.state->focus_restore.mark_poisoned();
  fixture.pass(10.0);
  fixture.drain();
  EXPECT_EQ(fixture.log_messages(), Lines{"[ERROR] Scheduler event failed: poisoned lock: another task failed inside"});
  EXPECT_TRUE(fixture.events_named("break_started").empty());
}

}  // namespace
}  // namespace zembo::engine
