#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/shell/app_handle.h"
#include "src/shell/page_command.h"
#include "src/shell/run_event.h"
#include "src/shell/service.h"
#include "src/shell/window_event.h"

namespace zembo::shell {

// Answers a program command, now or later (a DeferredAnswer), or gives
// nullopt for a name it does not know (the shell then answers with its own
// not-found text). It runs on the main thread.
using PageCommandHandler = std::function<std::optional<CommandOutcome>(AppHandle&, const PageCommand&)>;
using WindowEventHandler = std::function<void(AppHandle&, const std::string& label, WindowEvent&)>;
using SetupHook = std::function<Result<void>(AppHandle&)>;
using RunEventCallback = std::function<void(AppHandle&, const RunEvent&)>;
// Told, on the main thread, the text of an exception that ended a task run
// for the event loop; the task is dropped and the loop goes on.
using MainThreadFailureHandler = std::function<void(AppHandle&, const std::string& text)>;
using SecondInstanceCallback =
    std::function<void(AppHandle&, const std::vector<std::string>& arguments, const std::string& working_directory)>;

// Everything registered with the builder, in registration order.
struct AppDefinition {
  std::vector<std::unique_ptr<Service>> services;
  PageCommandHandler page_command_handler;
  WindowEventHandler window_event_handler;
  SetupHook setup_hook;
  MainThreadFailureHandler main_thread_failure_handler;
};

class AppBuilder {
 public:
  AppBuilder& service(std::unique_ptr<Service> service) {
    definition_.services.push_back(std::move(service));
    return *this;
  }
  AppBuilder& page_command_handler(PageCommandHandler handler) {
    definition_.page_command_handler = std::move(handler);
    return *this;
  }
  AppBuilder& window_event_handler(WindowEventHandler handler) {
    definition_.window_event_handler = std::move(handler);
    return *this;
  }
  AppBuilder& setup(SetupHook hook) {
    definition_.setup_hook = std::move(hook);
    return *this;
  }

  AppBuilder& main_thread_failure_handler(MainThreadFailureHandler handler) {
    definition_.main_thread_failure_handler = std::move(handler);
    return *this;
  }

  AppDefinition take() { return std::move(definition_); }

 private:
  AppDefinition definition_;
};

}  // namespace zembo::shell
