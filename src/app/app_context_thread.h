#pragma once

#include <cstddef>
#include <functional>

#include <optional>
#include <string>

#include "src/shell/app_context.h"
#include "src/shell/result.h"

namespace zembo::app {

inline constexpr std::size_t context_thread_stack_bytes = 8 * 1024 * 1024;

// How building the context went: the context, the thread that could not be
// started, or the build that failed inside it.
struct ContextBuild {
  enum class Failure { none, thread_not_started, build_failed };
  Failure failure = Failure::none;
  std::string error;
  std::optional<shell::AppContext> context;
};

// Builds the application context on a thread of its own with an 8 MiB stack
// and waits for it.
ContextBuild build_context_on_large_stack(std::function<shell::Result<shell::AppContext>()> build);

// The context of this program: the configuration it was built with and the
// page permissions.
shell::Result<shell::AppContext> build_app_context();

}  // namespace zembo::app
