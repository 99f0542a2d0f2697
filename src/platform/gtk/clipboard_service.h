#pragma once

#include "src/shell/service.h"

namespace zembo::platform {

class GtkApp;

// Clipboard text writing through the desktop's clipboard.
class ClipboardService final : public shell::Service {
 public:
  std::string_view name() const override { return "clipboard"; }
  shell::Result<shell::ServiceSetup> setup(shell::ServiceContext&) override { return shell::ServiceSetup::proceed(); }
  // Main thread only.
  shell::Result<void> write_text(const std::string& text);
};

}  // namespace zembo::platform
