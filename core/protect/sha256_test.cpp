/*
 * Checks the digest through its hexadecimal text against fixed values.
 */
#include "core/protect/sha256.h"

#include <gtest/gtest.h>

#include "core/protect/bytes.h"

namespace zembo::protect {
namespace {

TEST(Sha256, KnownDigestWhetherGivenWholeOrInParts) {
  const std::string expected = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(lower_hex(sha256({as_bytes("abc")})), expected);
  // An empty part adds nothing, and where the parts are split does not change the digest.
  EXPECT_EQ(lower_hex(sha256({as_bytes("a"), as_bytes(""), as_bytes("bc")})), expected);
  EXPECT_EQ(lower_hex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace zembo::protect
