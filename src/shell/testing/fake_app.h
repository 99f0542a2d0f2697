#pragma once

#include <memory>
#include <vector>

#include "src/shell/app_handle.h"
#include "src/shell/testing/recording_desktop_services.h"
#include "src/shell/testing/recording_page_bus.h"
#include "src/shell/testing/recording_window_host.h"

namespace zembo::shell::testing {

// An application handle made of the recording fakes, all writing to one log.
class FakeApp : public AppHandle {
 public:
  explicit FakeApp(AppContext context = {}) : context_(std::move(context)) {}

  WindowHost& windows() override { return window_host; }
  PageBus& pages() override { return page_bus; }
  DesktopServices& desktop() override { return desktop_services; }
  StateRegistry& state() override { return registry; }
  const AppContext& context() const override { return context_; }

  Result<void> build_tray(TrayIconOptions options) override {
    log->add("build_tray " + options.id);
    if (tray_failure) return std::unexpected(*tray_failure);
    trays.push_back(std::move(options));
    return {};
  }

  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  RecordingWindowHost window_host{log};
  RecordingPageBus page_bus{log};
  RecordingDesktopServices desktop_services{log};
  StateRegistry registry;
  std::vector<TrayIconOptions> trays;
  std::optional<std::string> tray_failure;

 private:
  AppContext context_;
};

}  // namespace zembo::shell::testing
