#pragma once

#include <optional>

#include "src/shell/app_handle.h"
#include "src/shell/page_command.h"

namespace zembo::commands {

// The page-command handler the start-up registers with the shell: the 28
// program commands, matched by their exact name. Any other name gives nullopt
// and the shell answers with its own not-found text.
//
// Runs on the main thread. Commands that only read memory or move windows
// answer at once; those that touch the activity store or write files answer
// later, from one worker thread that runs them in the order they arrived.
std::optional<shell::CommandOutcome> handle_page_command(shell::AppHandle& app, const shell::PageCommand& command);

}  // namespace zembo::commands
