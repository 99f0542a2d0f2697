#pragma once

#include "src/shell/desktop_services.h"
#include "src/shell/service.h"

namespace zembo::platform {

// Desktop notifications with actions, through the session's notification daemon.
class NotificationService final : public shell::Service {
 public:
  std::string_view name() const override { return "notifications"; }
  shell::Result<shell::ServiceSetup> setup(shell::ServiceContext& context) override;
  // Main thread only; the activation also arrives on the main thread.
  shell::Result<void> show(const shell::ReviewNotice& notice, shell::NoticeActivation on_activated);

 private:
  std::string sender_name_;
};

}  // namespace zembo::platform
