#pragma once

#include "src/shell/desktop_services.h"

namespace zembo::platform {

class GtkApp;

// The desktop services on GTK: each reaches the service registered with the
// builder, and fails with a text of its own when that service is missing.
class GtkDesktopServices final : public shell::DesktopServices {
 public:
  explicit GtkDesktopServices(GtkApp& app) : app_(app) {}

  shell::Result<void> set_tray_tooltip(std::string_view tray_id, std::string text) override;
  shell::Result<void> show_review_notice(const shell::ReviewNotice& notice,
                                         shell::NoticeActivation on_activated) override;
  shell::Result<void> write_clipboard_text(std::string text) override;
  shell::Result<void> set_autostart(bool enabled) override;
  shell::Result<bool> autostart_enabled() override;
  shell::Result<void> open_folder(const std::filesystem::path& folder) override;
  void exit(int code) override;

 private:
  GtkApp& app_;
};

}  // namespace zembo::platform
