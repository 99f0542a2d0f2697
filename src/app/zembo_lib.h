#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/shell/app_builder.h"

namespace zembo::zembo_lib {

// Assembles the application on the desktop shell and runs its event loop.
// Never returns: the loop ends the process with the exit code of its exit
// request, and every failed start ends it with 101 after writing its text to
// the error output.
[[noreturn]] void run();

// The handlers registered by `run`.
std::optional<shell::CommandAnswer> handle_command(shell::AppHandle& app, const shell::PageCommand& command);
void handle_second_instance(shell::AppHandle& app, const std::vector<std::string>& arguments,
                            const std::string& working_directory);
shell::Result<void> setup_app(shell::AppHandle& app);
void handle_run_event(shell::AppHandle& app, const shell::RunEvent& event);

}  // namespace zembo::zembo_lib
