#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/shell/app_builder.h"

namespace zembo::zembo_lib {

// Assembles the application on the desktop shell and runs its event loop.
// Never returns: the loop ends the process with the exit code of its exit
// request, and every failed start ends it with 101 after writing its text to
// the error output.
[[noreturn]] void run_until_exit();

// The handlers registered by `run_until_exit`, all called on the main thread.

// A later start of the program: the window its switches ask for; a failure
// to show it is dropped.
void handle_second_instance(shell::AppHandle& app, const std::vector<std::string>& arguments,
                            const std::string& working_directory);
// The start-up sequence over the real clock, probes and threads.
shell::Result<void> setup_app(shell::AppHandle& app);
// A task of the event loop that ended with an exception: one ERROR line,
// `main_thread_failure_prefix` and the exception's text, in the application
// log (the error output before the shared state is registered). The lock
// the exception unwound through is already poisoned; the loop goes on.
void handle_main_thread_failure(shell::AppHandle& app, const std::string& text);
inline constexpr std::string_view main_thread_failure_prefix = "Main thread task failed: ";
// The exit request and the final exit run the shutdown (once) when the
// shared state is registered; the exit is never held up.
void handle_run_event(shell::AppHandle& app, const shell::RunEvent& event);

}  // namespace zembo::zembo_lib
