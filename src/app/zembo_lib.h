#pragma once

#include <string>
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
// The exit request and the final exit run the shutdown (once) when the
// shared state is registered; the exit is never held up.
void handle_run_event(shell::AppHandle& app, const shell::RunEvent& event);

}  // namespace zembo::zembo_lib
