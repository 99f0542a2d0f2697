/*
 * Stands in for the desktop services in tests: calls go through `record`, which writes the log
 * line and then answers success or the failure scripted for that operation, while the public
 * fields keep the arguments for the test to read. `exit` writes to the log directly, so no failure
 * can be scripted for it.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/shell/desktop_services.h"
#include "src/shell/testing/call_log.h"

namespace zembo::shell::testing {

// Records every call in the shared log ("write_clipboard_text <text>",
// "set_autostart on", "exit 0", ...) and keeps what was asked for.
// `fail_next(operation, text)` scripts one failure of that operation.
class RecordingDesktopServices : public DesktopServices {
 public:
  explicit RecordingDesktopServices(std::shared_ptr<CallLog> log = std::make_shared<CallLog>())
      : log_(std::move(log)) {}

  Result<void> set_tray_tooltip(std::string_view tray_id, std::string text) override {
    // Stored before `record`, so a tooltip is kept even when the call answers a failure; notices,
    // clipboard text and folders work the same way.
    tooltips[std::string(tray_id)] = text;
    return record("set_tray_tooltip", std::string(tray_id) + " " + text);
  }
  Result<void> show_review_notice(const ReviewNotice& notice, NoticeActivation on_activated) override {
    notices.push_back(notice);
    // Pushed in step with `notices`, so both lists share their indexes.
    activations.push_back(std::move(on_activated));
    return record("show_review_notice", notice.title);
  }
  Result<void> write_clipboard_text(std::string text) override {
    clipboard = text;
    return record("write_clipboard_text", text);
  }
  Result<void> set_autostart(bool enabled) override {
    auto result = record("set_autostart", enabled ? "on" : "off");
    // After a scripted failure the flag keeps its old value, which `autostart_enabled` then
    // answers.
    if (result) autostart = enabled;
    return result;
  }
  Result<bool> autostart_enabled() override {
    if (auto result = record("autostart_enabled", ""); !result) return std::unexpected(result.error());
    return autostart;
  }
  Result<void> open_folder(const std::filesystem::path& folder) override {
    opened_folders.push_back(folder);
    return record("open_folder", folder.string());
  }
  void exit(int code) override {
    exit_codes.push_back(code);
    log_->add("exit " + std::to_string(code));
    // Runs last, so the callback already finds the code and the log line.
    if (on_exit) on_exit();
  }

  // The name must equal the one passed to `record`; a second text for the same operation replaces
  // an unused first.
  void fail_next(std::string operation, std::string text) { failures_[std::move(operation)] = std::move(text); }

  std::map<std::string, std::string> tooltips;
  std::vector<ReviewNotice> notices;
  std::vector<NoticeActivation> activations;
  std::optional<std::string> clipboard;
  bool autostart = false;
  std::vector<std::filesystem::path> opened_folders;
  std::vector<int> exit_codes;
  // Runs inside `exit`, where the shell reports the exit request.
  std::function<void()> on_exit;

 private:
  Result<void> record(const std::string& operation, const std::string& detail) {
    log_->add(detail.empty() ? operation : operation + " " + detail);
    auto failure = failures_.find(operation);
    if (failure == failures_.end()) return {};
    // Copied out first, because erasing the entry destroys its string.
    std::string text = failure->second;
    failures_.erase(failure);
    return std::unexpected(text);
  }

  std::shared_ptr<CallLog> log_;
  std::map<std::string, std::string> failures_;
};

}  // namespace zembo::shell::testing
