/*
 * Holds the parts of argument reading that don't depend on the record type: parsing the call's
 * text, finding a key and wording a refusal.
 */
#include "src/commands/command_arguments.h"

#include "core/json/json_parse.h"

namespace zembo::commands {

std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view reason) {
  return "command " + std::string(command) + ": invalid argument `" + std::string(key) + "`: " + std::string(reason);
}

namespace detail {

std::expected<const json::JsonNode*, json::JsonError> find_argument(const json::JsonNode& object,
                                                                    std::string_view key) {
  // The loop goes on after a match, because a second member with the same key is an error. The
  // returned pointer leads into the given object and is valid as long as that object is.
  const json::JsonNode* found = nullptr;
  for (const json::JsonMember& member : object.members) {
    if (member.key != key) continue;
    if (found != nullptr) return std::unexpected(json::duplicate_field(key));
    found = &member.value;
  }
  if (found == nullptr) return std::unexpected(json::missing_field(key));
  return found;
}

std::expected<json::JsonNode, std::string> parse_argument_object(std::string_view command, std::string_view args_json) {
  // An empty text counts as {}, so a command without arguments may be called with nothing at all.
  auto node = json::parse_json_text(args_json.empty() ? std::string_view("{}") : args_json);
  if (!node) return std::unexpected("command " + std::string(command) + ": invalid arguments: " + node.error().message);
  // Valid JSON of another kind, such as [] or null, is refused here, so key lookup can rely on
  // having an object.
  if (node->kind != json::JsonNode::Kind::object) {
    return std::unexpected("command " + std::string(command) +
                           ": invalid arguments: " + json::wrong_type(*node, "a map").message);
  }
  return std::move(*node);
}

}  // namespace detail
}  // namespace zembo::commands
