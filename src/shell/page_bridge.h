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

// Hands a task to the main thread; false when it can no longer run there.
using MainThreadPost = std::function<bool(std::function<void()>)>;

// Turns one page message into its answer envelope: checks the caller against
// the page permissions, then runs the command or the built-in operation.
class PageBridge {
 public:
  // `to_main_thread` carries deferred answers back to the main thread; left
  // empty, they are delivered on the thread that completes them.
  PageBridge(const config::PagePermissions& permissions, ListenerRegistry& listeners,
             PageCommandHandler command_handler, MainThreadPost to_main_thread = {})
      : permissions_(permissions),
        listeners_(listeners),
        command_handler_(std::move(command_handler)),
        to_main_thread_(std::move(to_main_thread)) {}

  // Answers through `reply`: at once, or later when the command's handler
  // answers later.
  void handle(std::string_view message_json, const BridgeCaller& caller, AppHandle& app, OwnWindowActions& window,
              BridgeReply reply);

 private:
  void invoke(const BridgeRequest& request, const BridgeCaller& caller, AppHandle& app, BridgeReply reply);
  CommandAnswer operate(const BridgeRequest& request, const BridgeCaller& caller, OwnWindowActions& window);

  const config::PagePermissions& permissions_;
  ListenerRegistry& listeners_;
  PageCommandHandler command_handler_;
  MainThreadPost to_main_thread_;
};

}  // namespace zembo::shell
