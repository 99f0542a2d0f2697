/*
 * Checks that handovers survive encoding and decoding unchanged, and that oversized or cut input
 * is refused.
 */
#include "src/platform/gtk/instance_handover.h"

#include <gtest/gtest.h>

namespace zembo::platform {
namespace {

// Splits the frame as a receiver would, prefix first, and checks that the prefix counts the body
// alone.
shell::Result<InstanceHandover> round_trip(const InstanceHandover& handover) {
  auto frame = encode_handover(handover);
  if (!frame) return std::unexpected(frame.error());
  auto length = handover_body_length(std::string_view(*frame).substr(0, 4));
  if (!length) return std::unexpected(length.error());
  EXPECT_EQ(*length, frame->size() - 4);
  return decode_handover_body(std::string_view(*frame).substr(4));
}

TEST(InstanceHandover, RoundTripsArgumentsAndWorkingDirectory) {
  // The explicit length of 10 keeps the text after the embedded nul; the last case has no
  // arguments and an empty directory.
  const InstanceHandover cases[] = {
      {{"/usr/bin/zembo"}, "/home/me"},
      {{"/usr/bin/zembo", "--settings", "--dashboard"}, "/"},
      {{"/usr/bin/zembo", "", "with space", std::string("nul\0inside", 10), "ünïcode"}, "/tmp/a b"},
      {{}, ""},
  };
  for (const InstanceHandover& handover : cases) {
    auto decoded = round_trip(handover);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, handover);
  }
}

TEST(InstanceHandover, RefusesOversizedAndBrokenFrames) {
  // The argument alone fills the limit; two prefixes and the directory bring the body to 65536 + 8
  // + 1 = 65545 bytes.
  InstanceHandover huge{{std::string(max_handover_bytes, 'x')}, "/"};
  EXPECT_FALSE(encode_handover(huge));
  EXPECT_FALSE(handover_body_length(std::string("\xff\xff\xff\x7f", 4)));
  EXPECT_FALSE(handover_body_length("abc"));
  EXPECT_FALSE(decode_handover_body(""));
  EXPECT_FALSE(decode_handover_body(std::string("\x05\0\0\0ab", 6)));  // text longer than the body
  EXPECT_FALSE(decode_handover_body(std::string("\x00\0", 2)));        // truncated length
}

}  // namespace
}  // namespace zembo::platform
