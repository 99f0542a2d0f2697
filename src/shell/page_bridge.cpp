#include "src/shell/page_bridge.h"

namespace zembo::shell {
namespace {

config::PageCaller page_caller(const BridgeCaller& caller) {
  return {caller.local, caller.page_url, caller.window_label, ""};
}

CommandAnswer null_answer(Result<void> done) {
  if (!done) return std::unexpected(done.error());
  return std::string("null");
}

}  // namespace

void PageBridge::handle(std::string_view message_json, const BridgeCaller& caller, AppHandle& app,
                        OwnWindowActions& window, BridgeReply reply) {
  auto request = parse_bridge_request(message_json);
  if (!request) return reply(error_envelope(request.error()));
  if (request->kind == BridgeRequest::Kind::invoke) return invoke(*request, caller, app, std::move(reply));
  reply(envelope_of(operate(*request, caller, window)));
}

void PageBridge::invoke(const BridgeRequest& request, const BridgeCaller& caller, AppHandle& app, BridgeReply reply) {
  if (auto allowed = config::check_own_command(permissions_, request.command, page_caller(caller)); !allowed) {
    return reply(error_envelope(allowed.error()));
  }
  std::optional<CommandOutcome> outcome;
  if (command_handler_)
    outcome = command_handler_(app, PageCommand{request.command, request.args_json, caller.window_label});
  if (!outcome) return reply(error_envelope(command_not_found_text(request.command)));
  if (auto* answer = std::get_if<CommandAnswer>(&*outcome)) return reply(envelope_of(*answer));
  std::get<DeferredAnswer>(*outcome).when_complete([reply = std::move(reply), &app](CommandAnswer answer) {
    std::string envelope = envelope_of(answer);
    if (app.on_main_thread()) return reply(std::move(envelope));
    app.post_to_main_thread([reply, envelope = std::move(envelope)] { reply(envelope); });
  });
}

CommandAnswer PageBridge::operate(const BridgeRequest& request, const BridgeCaller& caller, OwnWindowActions& window) {
  namespace ops = config::page_operations;
  if (auto allowed = config::check_page_operation(permissions_, request.operation, page_caller(caller)); !allowed) {
    return std::unexpected(allowed.error());
  }
  const std::string_view operation = request.operation;
  if (operation == ops::listen || operation == ops::unlisten) {
    if (request.event.empty()) return std::unexpected(std::string("an event name is required"));
    if (operation == ops::listen) {
      listeners_.listen(caller.view, request.event);
    } else {
      listeners_.unlisten(caller.view, request.event);
    }
    return std::string("null");
  }
  if (operation == ops::hide_window) return null_answer(window.hide());
  if (operation == ops::minimize_window) return null_answer(window.minimize());
  if (operation == ops::start_dragging) return null_answer(window.start_dragging());
  if (operation == ops::toggle_maximize) return null_answer(window.toggle_maximize());
  // Granted in the table but not wired here would be a build mistake; refuse it.
  return std::unexpected(std::string(operation) + " not allowed on window \"" + caller.window_label + "\"");
}

}  // namespace zembo::shell
