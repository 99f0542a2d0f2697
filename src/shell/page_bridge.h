#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/page_permissions.h"
#include "src/shell/app_builder.h"
#include "src/shell/bridge_request.h"
#include "src/shell/listener_registry.h"

namespace zembo::shell {

// The actions a page may ask for on its own window.
class OwnWindowActions {
 public:
  virtual ~OwnWindowActions() = default;
  virtual Result<void> hide() = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> start_dragging() = 0;
  virtual Result<void> toggle_maximize() = 0;
};

// Who sent a message, as the host knows it from the receiving view.
struct BridgeCaller {
  ListenerRegistry::ViewId view = 0;
  std::string window_label;
  std::string page_url;
  bool local = true;
};

// Takes the answer envelope of one message; called once, on the main thread.
using BridgeReply = std::function<void(std::string envelope)>;

// Turns one page message into its answer envelope: checks the caller against
// the page permissions, then runs the command or the built-in operation.
class PageBridge {
 public:
  PageBridge(const config::PagePermissions& permissions, ListenerRegistry& listeners,
             PageCommandHandler command_handler)
      : permissions_(permissions), listeners_(listeners), command_handler_(std::move(command_handler)) {}

  // Answers through `reply`, on the main thread: at once, or, when the
  // command's handler answers later, through the app's main-thread queue.
  void handle(std::string_view message_json, const BridgeCaller& caller, AppHandle& app, OwnWindowActions& window,
              BridgeReply reply);

 private:
  void invoke(const BridgeRequest& request, const BridgeCaller& caller, AppHandle& app, BridgeReply reply);
  CommandAnswer operate(const BridgeRequest& request, const BridgeCaller& caller, OwnWindowActions& window);

  const config::PagePermissions& permissions_;
  ListenerRegistry& listeners_;
  PageCommandHandler command_handler_;
};

}  // namespace zembo::shell
