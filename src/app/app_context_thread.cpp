/*
 * Builds the application context on a thread with a stack of fixed size and checks that each
 * window's page is embedded. The caller's thread keeps the shared ThreadWork on its own stack,
 * run_build fills in the result, and the join comes before that result is read. Failures come back
 * as values that tell a thread that did not start from a build that failed.
 */
#include "src/app/app_context_thread.h"

#include <pthread.h>

#include <system_error>

#include "config/program_config.h"

namespace zembo::app {
namespace {

struct ThreadWork {
  std::function<shell::Result<shell::AppContext>()> build;
  std::optional<shell::Result<shell::AppContext>> result;
};

void* run_build(void* data) {
  auto* work = static_cast<ThreadWork*>(data);
  // Linux allows 15 characters in a thread name; a longer one would be refused and not set.
  pthread_setname_np(pthread_self(), "zembo-context");
  work->result = work->build();
  return nullptr;
}

}  // namespace

ContextBuild build_context_on_large_stack(std::function<shell::Result<shell::AppContext>()> build) {
  ThreadWork work{std::move(build), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, context_thread_stack_bytes);
  pthread_t thread{};
  if (status == 0) status = pthread_create(&thread, &attributes, run_build, &work);
  pthread_attr_destroy(&attributes);
  if (status != 0)
    return {ContextBuild::Failure::thread_not_started, std::generic_category().message(status), std::nullopt};
  pthread_join(thread, nullptr);

  // Two layers are checked: whether a result was stored at all, then whether it holds a context or
  // an error.
  if (!work.result || !*work.result) {
    return {ContextBuild::Failure::build_failed, work.result ? work.result->error() : "no context", std::nullopt};
  }
  return {ContextBuild::Failure::none, {}, std::move(**work.result)};
}

shell::Result<shell::AppContext> build_app_context() {
  shell::AppContext context{config::program_config(), config::page_permissions()};
  // A development build embeds no page: the development server answers for them.
  if (!context.config.development_server.empty()) return context;
  for (const config::WindowDeclaration& window : context.config.windows) {
    // Drops the fragment, so "index.html#/a" is looked up as "index.html"; without a '#' the whole
    // address is kept.
    const std::string_view page = window.page_address.substr(0, window.page_address.find('#'));
    if (!context.config.page_assets.contains(page)) {
      return std::unexpected("the page of window " + std::string(window.label) + " is not embedded");
    }
  }
  return context;
}

}  // namespace zembo::app
