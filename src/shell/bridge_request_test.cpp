#include "src/shell/bridge_request.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(no_args->args_json, "{}");

  auto listen = parse_bridge_request(R"({"kind":"operation","operation":"event.listen","event":"state_changed"})");
  ASSERT_TRUE(listen);
  EXPECT_EQ(listen->kind, BridgeRequest::Kind::operation);
  EXPECT_EQ(listen->operation, "event.listen");
  EXPECT_EQ(listen->event, "state_changed");
}

TEST(BridgeRequest, RefusesMalformedMessages) {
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
  for (const char* message : bad) EXPECT_FALSE(parse_bridge_request(message)) << message;
}

TEST(BridgeRequest, EnvelopesCarryValueOrTextUnchanged) {
  EXPECT_EQ(ok_envelope("null"), R"({"ok":null})");
  EXPECT_EQ(ok_envelope(R"({"a":[1,2]})"), R"({"ok":{"a":[1,2]}})");
  EXPECT_EQ(error_envelope("Unknown break: x"), R"({"error":"Unknown break: x"})");
  // Quotes, backslashes, line breaks and script-like text stay data.
  EXPECT_EQ(error_envelope("a\"b\\c\n</script>"), R"({"error":"a\"b\\c\n</script>"})");
  EXPECT_EQ(envelope_of(Result<std::string>(std::unexpected(std::string("no")))), R"({"error":"no"})");
}

}  // namespace
}  // namespace zembo::shell
