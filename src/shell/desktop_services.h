#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "src/shell/result.h"

namespace zembo::shell {

// A notice with one action button; a click on the notice itself activates it
// with an empty argument, the button with its `action_id`.
struct ReviewNotice {
  std::string app_id;
  std::string title;
  std::string body;
  std::string action_id;
  std::string action_label;
};

using NoticeActivation = std::function<void(std::string_view argument)>;

// The desktop around the windows: tray tooltip, notices, clipboard,
// start at sign-in, folders, and the end of the process.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // Waits for the main thread when called from another one.
  virtual Result<void> set_tray_tooltip(std::string_view tray_id, std::string text) = 0;
  virtual Result<void> show_review_notice(const ReviewNotice& notice, NoticeActivation on_activated) = 0;
  virtual Result<void> write_clipboard_text(std::string text) = 0;
  virtual Result<void> set_autostart(bool enabled) = 0;
  virtual Result<bool> autostart_enabled() = 0;
  // Starts the desktop's file manager on the folder without waiting for it.
  virtual Result<void> open_folder(const std::filesystem::path& folder) = 0;
  // Asks the event loop to end the process with this code.
  virtual void exit(int code) = 0;
};

}  // namespace zembo::shell
