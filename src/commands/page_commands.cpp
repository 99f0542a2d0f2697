/*
 * Maps a page command's name to a runner and turns whatever that runner does into an answer for
 * the page. Each table row is built by one of four helpers, which decide the thread: at once on
 * the main thread, with or without the shared state, on the command worker, or on the worker and
 * then back on the main thread. The helpers that need state look it up first, then read the
 * arguments, and refuse before any work starts. Bodies run inside guarded(), so a thrown exception
 * becomes an error answer. Worker rows return a deferred answer that their task completes later.
 */
#include "src/commands/page_commands.h"

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "src/commands/break_commands.h"
#include "src/commands/command_answers.h"
#include "src/commands/command_arguments.h"
#include "src/commands/command_worker.h"
#include "src/commands/dashboard_commands.h"
#include "src/commands/review_commands.h"
#include "src/commands/settings_commands.h"
#include "src/commands/tracking_commands.h"
#include "src/commands/window_commands.h"
#include "src/state/zembo_state.h"

namespace zembo::commands {
namespace {

using shell::AppHandle;
using shell::CommandAnswer;
using shell::CommandOutcome;
using shell::PageCommand;
using StatePtr = std::shared_ptr<state::ZemboState>;
using Runner = std::function<std::optional<CommandOutcome>(AppHandle&, const PageCommand&)>;

// One row of the command table. The name is a view that the helpers also copy into queued tasks,
// so it must point at text that lives as long as the program, as the string literals in the table
// do.
struct Entry {
  std::string_view name;
  Runner run;
};

// Uses the same "command NAME: " opening as the argument readers' refusals, for example "command
// pause: state `state` is not registered yet".
std::string state_missing_text(std::string_view command) {
  return "command " + std::string(command) + ": state `state` is not registered yet";
}

// For a command that was accepted but threw, or whose worker could not start: "command
// export_activity failed: " and then the reason. An error that a body returns itself does not pass
// through here and keeps its own text.
std::string failed_text(std::string_view command, const std::string& why) {
  return "command " + std::string(command) + " failed: " + why;
}

// An exception must never reach the event loop: it becomes the command's
// answer. A lock guard it unwound through has already marked its lock
// poisoned.
template <class Body>
CommandAnswer guarded(std::string_view command, Body&& body) noexcept {
  try {
    // Errors that the body returns pass through unchanged; the handlers below deal with thrown
    // ones.
    return body();
  } catch (const std::exception& failure) {
    return std::unexpected(failed_text(command, failure.what()));
  } catch (...) {
    // Something thrown that is not a std::exception carries no text to add, so the answer names
    // just the command.
    return std::unexpected("command " + std::string(command) + " failed");
  }
}

// The explicit CommandAnswer makes this an immediate outcome, not a deferred one. Runners return
// it as a filled optional, so a refused command is not mistaken for an unknown name, which is
// nullopt.
CommandOutcome refusal(std::string text) { return CommandAnswer(std::unexpected(std::move(text))); }

// Runs at once on the main thread, for commands that only read memory or
// apply scheduler batches there.
template <class Args, class Body>
Entry on_main(std::string_view name, Body body) {
  // The closure owns copies of name and body because it stays in the table long after this helper
  // has returned.
  return {name, [name, body](AppHandle& app, const PageCommand& call) -> std::optional<CommandOutcome> {
            StatePtr state = app.state().try_get<state::ZemboState>();
            // Checked before the arguments, so a call with bad arguments that arrives before the
            // state is registered gets the missing-state text.
            if (!state) return refusal(state_missing_text(name));
            auto args = read_arguments<Args>(name, call.args_json);
            if (!args) return refusal(std::move(args.error()));
            return CommandOutcome(guarded(name, [&] { return body(app, *state, *args); }));
          }};
}

// The window commands that need no shared state.
template <class Body>
Entry stateless(std::string_view name, Body body) {
  // The call's argument text is not read at all, so nothing in it can cause a refusal, and the
  // command works before the state is registered.
  return {name, [name, body](AppHandle& app, const PageCommand&) -> std::optional<CommandOutcome> {
            return CommandOutcome(guarded(name, [&] { return body(app); }));
          }};
}

// Hands the answer over on the main thread; once the loop is stopping there
// is nobody to hand it to.
void finish_on_main_thread(AppHandle& app, const shell::DeferredAnswer& answer, std::function<CommandAnswer()> finish) {
  // The posted closure owns finish and a copy of answer, since the worker task that called this
  // may be gone by the time the main thread gets to it.
  const bool posted = app.post_to_main_thread([answer, finish = std::move(finish)] { answer.complete(finish()); });
  // A refused post means finish will not run, so the answer is completed right here on the calling
  // thread; otherwise the page's call would stay open.
  if (!posted) answer.complete(std::unexpected(std::string("the event loop is stopping")));
}

// Runs `work` on the command worker after everything queued before it; when
// it succeeds, `finish` runs on the main thread with its value and gives the
// answer. Arguments and the state are checked at once, on the main thread.
template <class Args, class Work, class Finish>
Entry on_worker_then_main(std::string_view name, Work work, Finish finish) {
  return {name, [name, work, finish](AppHandle& app, const PageCommand& call) -> std::optional<CommandOutcome> {
            StatePtr state = app.state().try_get<state::ZemboState>();
            if (!state) return refusal(state_missing_text(name));
            auto args = read_arguments<Args>(name, call.args_json);
            if (!args) return refusal(std::move(args.error()));
            // Fetched here and not inside the task: command_worker() looks up and registers the
            // worker without a lock of its own, so it belongs to the main thread.
            auto worker = command_worker(app);
            if (!worker) return refusal(failed_text(name, worker.error()));
            // Copies of this share one answer: the task keeps one to complete, and the shell
            // receives the other to wait on. The task also holds the state by shared pointer,
            // which keeps it alive while queued, but app by reference, so app must outlive the
            // queue.
            shell::DeferredAnswer answer{std::string(name)};
            (*worker)->post([&app, name, state, args = std::move(*args), work, finish, answer] {
              using Value =
                  typename std::invoke_result_t<Work, AppHandle&, state::ZemboState&, const Args&>::value_type;
              // Shared, because the value must outlive this task until finish runs, and because
              // std::function needs closures it can copy even when Value can only be moved.
              // Starting as an error avoids asking Value for a default constructor.
              auto value = std::make_shared<shell::Result<Value>>(std::unexpected(std::string()));
              // The worker's loop catches nothing, so an exception that left this task would end
              // the program.
              CommandAnswer done = guarded(name, [&]() -> CommandAnswer {
                *value = work(app, *state, args);
                if (!*value) return std::unexpected(value->error());
                // Marks success and is then dropped; the real answer comes from finish.
                return std::string();
              });
              // A failed or throwing work step is answered from the worker thread and finish is
              // skipped. An export format that write_activity_export refuses ends here, so no
              // folder is opened.
              if (!done) return answer.complete(std::move(done));
              finish_on_main_thread(app, answer, [&app, name, state, value, finish] {
                // Guarded a second time because this part runs later, from the event loop, outside
                // the first guard. Moving the value out is fine since finish runs at most once.
                return guarded(name, [&] { return finish(app, *state, std::move(**value)); });
              });
            });
            // The worker may already have completed the answer by the time this returns.
            return CommandOutcome(answer);
          }};
}

// Runs on the command worker, in arrival order, and answers from there.
template <class Args, class Body>
Entry on_worker(std::string_view name, Body body) {
  return {name, [name, body](AppHandle& app, const PageCommand& call) -> std::optional<CommandOutcome> {
            StatePtr state = app.state().try_get<state::ZemboState>();
            if (!state) return refusal(state_missing_text(name));
            auto args = read_arguments<Args>(name, call.args_json);
            if (!args) return refusal(std::move(args.error()));
            auto worker = command_worker(app);
            if (!worker) return refusal(failed_text(name, worker.error()));
            // Created after the checks above, so a refused call is answered at once and leaves no
            // deferred answer open.
            shell::DeferredAnswer answer{std::string(name)};
            (*worker)->post([&app, name, state, args = std::move(*args), body, answer] {
              // Both the body and complete() run on the worker thread, so a body used with
              // on_worker must not touch what belongs to the main thread.
              answer.complete(guarded(name, [&] { return body(app, *state, args); }));
            });
            return CommandOutcome(answer);
          }};
}

const std::array<Entry, 28>& command_table() {
  using state::ZemboState;
  // Built on the first call and kept. When adding or removing a row, change 28 here and in the
  // return type: too many rows do not compile, but too few leave entries with an empty name and an
  // empty Runner, which throws when called.
  static const std::array<Entry, 28> table{
      on_main<NoArguments>("get_state",
                           [](AppHandle&, ZemboState& s, const NoArguments&) { return answer_of(get_state(s)); }),
      on_worker<SaveSettingsArguments>("save_settings",
                                       [](AppHandle& app, ZemboState& s, const SaveSettingsArguments& a) {
                                         // Order holds among worker commands, not between them and
                                         // on_main ones: a get_settings sent right after this one
                                         // can be answered first.
                                         return answer_of(save_settings(app, s, a.settings));
                                       }),
      on_main<PauseArguments>("pause", [](AppHandle& app, ZemboState& s,
                                          const PauseArguments& a) { return answer_of(pause(app, s, a.mode)); }),
      on_main<NoArguments>("resume",
                           [](AppHandle& app, ZemboState& s, const NoArguments&) { return answer_of(resume(app, s)); }),
      on_main<BreakArguments>("start_break",
                              [](AppHandle& app, ZemboState& s, const BreakArguments& a) {
                                return answer_of(start_break(app, s, a.break_id));
                              }),
      on_main<BreakArguments>("complete_break",
                              [](AppHandle& app, ZemboState& s, const BreakArguments& a) {
                                return answer_of(complete_break(app, s, a.break_id));
                              }),
      on_main<BreakArguments>("skip_break",
                              [](AppHandle& app, ZemboState& s, const BreakArguments& a) {
                                return answer_of(skip_break(app, s, a.break_id));
                              }),
      on_main<SnoozeArguments>("snooze_break",
                               [](AppHandle& app, ZemboState& s, const SnoozeArguments& a) {
                                 return answer_of(snooze_break(app, s, a.break_id, a.minutes));
                               }),
      stateless("show_settings", [](AppHandle& app) { return answer_of(show_settings(app)); }),
      stateless("show_dashboard", [](AppHandle& app) { return answer_of(show_dashboard(app)); }),
      on_main<NoArguments>("open_logs", [](AppHandle& app, ZemboState& s,
                                           const NoArguments&) { return answer_of(open_logs(app, s)); }),
      on_main<NoArguments>("get_settings",
                           [](AppHandle&, ZemboState& s, const NoArguments&) { return answer_of(get_settings(s)); }),
      on_main<NoArguments>("copy_diagnostics", [](AppHandle& app, ZemboState& s,
                                                  const NoArguments&) { return answer_of(copy_diagnostics(app, s)); }),
      on_worker<NoArguments>("get_tracking_status",
                             [](AppHandle&, ZemboState& s, const NoArguments&) {
                               // Although it just asks for a status, it goes through the queue, so
                               // it is answered after a set_tracking_enabled sent before it.
                               return answer_of(get_tracking_status(s));
                             }),
      on_worker<TrackingEnabledArguments>("set_tracking_enabled",
                                          [](AppHandle& app, ZemboState& s, const TrackingEnabledArguments& a) {
                                            return answer_of(set_tracking_enabled(app, s, a.enabled));
                                          }),
      on_worker<NoArguments>("pause_tracking", [](AppHandle& app, ZemboState& s,
                                                  const NoArguments&) { return answer_of(pause_tracking(app, s)); }),
      on_worker<NoArguments>("resume_tracking", [](AppHandle& app, ZemboState& s,
                                                   const NoArguments&) { return answer_of(resume_tracking(app, s)); }),
      on_worker<NoArguments>("get_current_session",
                             [](AppHandle&, ZemboState& s, const NoArguments&) -> CommandAnswer {
                               return json::to_compact_text(get_current_session(s));
                             }),
      on_worker<SessionArguments>("get_session_review",
                                  [](AppHandle&, ZemboState& s, const SessionArguments& a) {
                                    return answer_of(get_session_review(s, a.session_id));
                                  }),
      on_worker<DashboardArguments>("query_activity_dashboard",
                                    [](AppHandle&, ZemboState& s, const DashboardArguments& a) {
                                      return answer_of(query_activity_dashboard(s, a.days));
                                    }),
      on_worker<ClassifyArguments>("classify_activity",
                                   [](AppHandle& app, ZemboState& s, const ClassifyArguments& a) {
                                     return answer_of(classify_activity(app, s, a.session_id, a.source_id, a.category,
                                                                        a.use_next_time, a.domain_wide));
                                   }),
      on_worker<CompleteReviewArguments>("complete_session_review",
                                         [](AppHandle& app, ZemboState& s, const CompleteReviewArguments& a) {
                                           return answer_of(
                                               complete_session_review(app, s, a.session_id, a.classifications));
                                         }),
      on_worker<SaveRuleArguments>("save_classification_rule",
                                   [](AppHandle&, ZemboState& s, const SaveRuleArguments& a) {
                                     return answer_of(
                                         save_classification_rule(s, a.source_id, a.category, a.domain_wide));
                                   }),
      on_worker<NoArguments>("get_classification_rules",
                             [](AppHandle&, ZemboState& s, const NoArguments&) {
                               return answer_of(get_classification_rules(s));
                             }),
      on_worker<RuleArguments>("delete_classification_rule",
                               [](AppHandle&, ZemboState& s, const RuleArguments& a) {
                                 return answer_of(delete_classification_rule(s, a.id));
                               }),
      on_worker_then_main<ExportArguments>(
          "export_activity",
          [](AppHandle&, ZemboState& s, const ExportArguments& a) { return write_activity_export(s, a.format); },
          [](AppHandle& app, ZemboState& s, const std::filesystem::path& file) -> CommandAnswer {
            // The export is already under its final name at this point; if the folder cannot be
            // opened, the answer is an error but the file stays.
            if (auto opened = open_exports_folder(app, s); !opened) return std::unexpected(opened.error());
            return json::to_compact_text(file.string());
          }),
      on_worker<NoArguments>("delete_activity_history",
                             [](AppHandle& app, ZemboState& s, const NoArguments&) {
                               return answer_of(delete_activity_history(app, s));
                             }),
      // After every command queued before it, on the main thread.
      on_worker_then_main<NoArguments>(
          "quit", [](AppHandle&, ZemboState&, const NoArguments&) { return shell::Result<bool>(true); },
          [](AppHandle& app, ZemboState& s, bool) -> CommandAnswer {
            // The bool from the work step carries no meaning; on_worker_then_main needs some value
            // to hand to finish. The answer is the JSON text null.
            quit(app, s);
            return std::string("null");
          }),
  };
  return table;
}

}  // namespace

std::optional<CommandOutcome> handle_page_command(AppHandle& app, const PageCommand& command) {
  // The first match wins, so a second row with the same name would not be reached.
  for (const Entry& entry : command_table()) {
    if (entry.name == command.name) return entry.run(app, command);
  }
  return std::nullopt;
}

}  // namespace zembo::commands
