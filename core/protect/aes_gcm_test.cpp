/*
 * Checks sealing and opening as a pair: what a key seals, the same key opens unchanged, while
 * another key or a changed, shortened or empty input gives an error instead of data.
 */
#include "core/protect/aes_gcm.h"

#include <gtest/gtest.h>

namespace zembo::protect {
namespace {

AesKey key_of(std::uint8_t fill) {
  AesKey key{};
  key.fill(fill);
  return key;
}

TEST(AesGcm, RoundTripsAnyLengthAndNeverRepeatsItsOutput) {
  // The last string is given its length, since otherwise it would end at the NUL; it covers bytes
  // that are not text.
  for (const std::string& clear : {std::string(), std::string("x"), std::string(1000, 'q'), std::string("\0\xff", 2)}) {
    const auto first = aes_gcm_seal(key_of(1), as_bytes(clear));
    const auto second = aes_gcm_seal(key_of(1), as_bytes(clear));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second) << "a fresh nonce per call";
    const auto opened = aes_gcm_open(key_of(1), *first);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(as_text(*opened), clear);
  }
}

TEST(AesGcm, RefusesEveryAlteredByteAndAnotherKey) {
  const auto sealed = aes_gcm_seal(key_of(7), as_bytes("Quarterly report.xlsx"));
  ASSERT_TRUE(sealed);
  for (std::size_t i = 0; i < sealed->size(); ++i) {
    Bytes altered = *sealed;
    // Flipping one bit at each position in turn leaves no part of the sealed bytes unchecked.
    altered[i] ^= 0x01;
    EXPECT_FALSE(aes_gcm_open(key_of(7), altered)) << "byte " << i;
  }
  const auto wrong_key = aes_gcm_open(key_of(8), *sealed);
  ASSERT_FALSE(wrong_key);
  EXPECT_EQ(wrong_key.error(), "the data was protected with another key or has been altered");

  Bytes truncated(sealed->begin(), sealed->end() - 1);
  EXPECT_FALSE(aes_gcm_open(key_of(7), truncated));
  EXPECT_FALSE(aes_gcm_open(key_of(7), Bytes{}));
}

}  // namespace
}  // namespace zembo::protect
