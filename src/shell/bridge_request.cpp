/*
 * Turns a page's JSON message into a BridgeRequest and wraps answers in the envelopes sent back.
 * Parsing checks nesting first, then that the message is an object, then its kind, and last the
 * members that kind needs. The first check that fails decides the error text.
 */
#include "src/shell/bridge_request.h"

#include <nlohmann/json.hpp>

#include "core/json/json_parse.h"

namespace zembo::shell {
namespace {

Result<std::string> string_member(const nlohmann::json& message, const char* key) {
  auto found = message.find(key);
  if (found == message.end() || !found->is_string()) {
    return std::unexpected(std::string("bridge message needs the text member \"") + key + "\"");
  }
  return found->get<std::string>();
}

}  // namespace

Result<BridgeRequest> parse_bridge_request(std::string_view message_json) {
  // Writing the arguments back out recurses once per level, so a page's
  // message is held to the nesting every other reader of outside JSON takes.
  bool too_deep = false;
  const auto within_depth = [&too_deep](int depth, nlohmann::json::parse_event_t event, const nlohmann::json&) {
    const bool opens =
        event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
    // The outermost container opens at depth 0, so with a limit of 128 the 128th level opens at
    // depth 127 and passes, while the 129th opens at 128 and is refused.
    if (opens && depth >= json::kMaxJsonDepth) too_deep = true;
    // Once the flag is set, false discards whatever is still parsed, so the tree stops growing.
    return !too_deep;
  };
  // The last argument turns exceptions off: malformed text gives a discarded value instead.
  const nlohmann::json message = nlohmann::json::parse(message_json, within_depth, false);
  // Tested before is_discarded, because a message that is too deep may be discarded as well and
  // would get the wrong text.
  if (too_deep) {
    return std::unexpected("bridge message nests deeper than " + std::to_string(json::kMaxJsonDepth) + " levels");
  }
  if (message.is_discarded() || !message.is_object()) {
    return std::unexpected(std::string("bridge message is not a JSON object"));
  }
  auto kind = string_member(message, "kind");
  if (!kind) return std::unexpected(kind.error());

  BridgeRequest request;
  if (*kind == "invoke") {
    request.kind = BridgeRequest::Kind::invoke;
    auto command = string_member(message, "command");
    if (!command) return std::unexpected(command.error());
    request.command = std::move(*command);
    auto args = message.find("args");
    // Missing or null arguments keep the default "{}".
    if (args != message.end() && !args->is_null()) {
      if (!args->is_object()) return std::unexpected(std::string("command arguments must be a JSON object"));
      request.args_json = args->dump();
    }
    return request;
  }
  if (*kind == "operation") {
    request.kind = BridgeRequest::Kind::operation;
    auto operation = string_member(message, "operation");
    if (!operation) return std::unexpected(operation.error());
    request.operation = std::move(*operation);
    if (auto event = message.find("event"); event != message.end()) {
      // Unlike args, a null event is refused; a missing one stays empty.
      if (!event->is_string()) return std::unexpected(std::string("event name must be text"));
      request.event = event->get<std::string>();
    }
    return request;
  }
  return std::unexpected("unknown bridge message kind " + *kind);
}

std::string ok_envelope(std::string_view value_json) {
  // The value goes in as it stands, so it must already be valid JSON.
  return "{\"ok\":" + std::string(value_json.empty() ? "null" : value_json) + "}";
}

std::string error_envelope(std::string_view text) {
  return "{\"error\":" +
         nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
}

std::string envelope_of(const Result<std::string>& answer) {
  return answer ? ok_envelope(*answer) : error_envelope(answer.error());
}

}  // namespace zembo::shell
