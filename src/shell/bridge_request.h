#pragma once

#include <string>
#include <string_view>

#include "src/shell/result.h"

namespace zembo::shell {

// One message a page's bridge script posts to the host:
//   {"kind":"invoke","command":"get_state","args":{...}}
//   {"kind":"operation","operation":"event.listen","event":"state_changed"}
//   {"kind":"operation","operation":"window.hide"}
struct BridgeRequest {
  enum class Kind { invoke, operation };
  Kind kind = Kind::invoke;
  std::string command;
  std::string args_json = "{}";
  std::string operation;
  std::string event;
};

// Fails with a text for anything that is not one of the forms above.
Result<BridgeRequest> parse_bridge_request(std::string_view message_json);

// The answer the page's bridge unwraps: {"ok":<value>} or {"error":"<text>"}.
std::string ok_envelope(std::string_view value_json);
std::string error_envelope(std::string_view text);
std::string envelope_of(const Result<std::string>& answer);

}  // namespace zembo::shell
