/*
 * Checks the parser and the envelopes through their public functions alone. Accepted messages are
 * compared member by member, refused ones mostly by the mere fact of failing, and the depth limit
 * is tested on both sides of its edge.
 */
#include "src/shell/bridge_request.h"

#include <gtest/gtest.h>

#include "core/json/json_parse.h"

namespace zembo::shell {
namespace {

TEST(BridgeRequest, ReadsTheThreeForms) {
  auto invoke =
      parse_bridge_request(R"({"kind":"invoke","command":"snooze_break","args":{"breakId":"blink","minutes":5}})");
  ASSERT_TRUE(invoke);
  EXPECT_EQ(invoke->kind, BridgeRequest::Kind::invoke);
  EXPECT_EQ(invoke->command, "snooze_break");
  EXPECT_EQ(invoke->args_json, R"({"breakId":"blink","minutes":5})");

  auto no_args = parse_bridge_request(R"({"kind":"invoke","command":"get_state"})");
  ASSERT_TRUE(no_args);
  // Arguments left out must read the same as an empty object.
  EXPECT_EQ(no_args->args_json, "{}");

  auto listen = parse_bridge_request(R"({"kind":"operation","operation":"event.listen","event":"state_changed"})");
  ASSERT_TRUE(listen);
  EXPECT_EQ(listen->kind, BridgeRequest::Kind::operation);
  EXPECT_EQ(listen->operation, "event.listen");
  EXPECT_EQ(listen->event, "state_changed");
}

TEST(BridgeRequest, RefusesMalformedMessages) {
  // The first three are not JSON objects; the others lack a member, give it the wrong type or name
  // an unknown kind. Arguments sent as the text "{}" are refused too, since a string is not parsed
  // a second time.
  const char* bad[] = {
      "",
      "[]",
      "not json",
      R"({"command":"get_state"})",
      R"({"kind":"invoke"})",
      R"({"kind":"invoke","command":7})",
      R"({"kind":"invoke","command":"x","args":[1]})",
      R"({"kind":"invoke","command":"x","args":"{}"})",
      R"({"kind":"operation"})",
      R"({"kind":"operation","operation":"event.listen","event":3})",
      R"({"kind":"eval","code":"1"})",
  };
  // Prints the message that was wrongly accepted, which tells the cases apart.
  for (const char* message : bad) EXPECT_FALSE(parse_bridge_request(message)) << message;
}

// Nested as deep as the other readers of outside JSON take, and no deeper:
// a page's message must not exhaust the main thread's stack.
TEST(BridgeRequest, NestingIsHeldToTheJsonReadersDepth) {
  // Arguments {"a":[[...]]} in the message: the message and the arguments
  // are two of the levels.
  const auto arguments_nested = [](std::size_t levels) {
    // For 128 levels this writes 126 array pairs inside one object, 127 levels in all; the
    // enclosing message is the 128th. A count below 2 would wrap round, as the type is unsigned.
    return R"({"a":)" + std::string(levels - 2, '[') + std::string(levels - 2, ']') + "}";
  };
  const auto invoke_with = [](const std::string& arguments) {
    return parse_bridge_request(R"({"kind":"invoke","command":"x","args":)" + arguments + "}");
  };
  const auto deepest = static_cast<std::size_t>(json::kMaxJsonDepth);
  const auto accepted = invoke_with(arguments_nested(deepest));
  ASSERT_TRUE(accepted) << accepted.error();
  // The text must come back unchanged, which shows that writing out the deepest accepted arguments
  // works too.
  EXPECT_EQ(accepted->args_json, arguments_nested(deepest));

  // One level too many tests the exact edge; 100,000 tests that the refusal itself copes with
  // extreme nesting.
  for (const std::size_t levels : {deepest + 1, std::size_t{100'000}}) {
    const auto refused = invoke_with(arguments_nested(levels));
    ASSERT_FALSE(refused) << levels;
    // The number is spelled out, so changing kMaxJsonDepth means changing this text as well.
    EXPECT_EQ(refused.error(), "bridge message nests deeper than 128 levels");
  }
}

TEST(BridgeRequest, EnvelopesCarryValueOrTextUnchanged) {
  EXPECT_EQ(ok_envelope("null"), R"({"ok":null})");
  EXPECT_EQ(ok_envelope(R"({"a":[1,2]})"), R"({"ok":{"a":[1,2]}})");
  EXPECT_EQ(error_envelope("Unknown break: x"), R"({"error":"Unknown break: x"})");
  // Quotes, backslashes, line breaks and script-like text stay data.
  EXPECT_EQ(error_envelope("a\"b\\c\n</script>"), R"({"error":"a\"b\\c\n</script>"})");
  // The inner unexpected makes a failed Result, so this takes the error branch of envelope_of.
  EXPECT_EQ(envelope_of(Result<std::string>(std::unexpected(std::string("no")))), R"({"error":"no"})");
}

}  // namespace
}  // namespace zembo::shell
