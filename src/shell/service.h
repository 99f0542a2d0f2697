#pragma once

#include <functional>
#include <string_view>

#include "src/shell/result.h"

namespace zembo::shell {

class AppHandle;

// What a service may use while it is set up during the build.
struct ServiceContext {
  AppHandle& app;
  // Runs a task on the main thread, in order with every other posted task.
  std::function<void(std::function<void()>)> post_to_main;
};

// A service's set-up either lets the build go on or ends the process at
// once with a code (a later start that handed over to the running instance).
struct ServiceSetup {
  bool end_process = false;
  int exit_code = 0;

  static ServiceSetup proceed() { return {}; }
  static ServiceSetup end_with(int code) { return {true, code}; }
};

// A platform service registered with the builder; set up in registration order.
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  virtual Result<ServiceSetup> setup(ServiceContext& context) = 0;
  // The event loop was asked to end; called once, on the main thread, before
  // the exit request reaches the program.
  virtual void exit_requested() {}
};

}  // namespace zembo::shell
