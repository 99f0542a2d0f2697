#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "core/protect/bytes.h"

namespace zembo::protect {

using AesKey = std::array<std::uint8_t, 32>;

// AES-256-GCM with a fresh random 96-bit nonce per call. The sealed form is
// the format tag "ZDP1", the nonce, the ciphertext and the 16-byte tag; the
// format tag is authenticated too, so a changed byte anywhere is refused.
std::expected<Bytes, std::string> aes_gcm_seal(const AesKey& key, std::span<const std::uint8_t> plaintext);

// The clear bytes, or why the sealed bytes were refused (wrong key, altered
// data, not a sealed blob at all).
std::expected<Bytes, std::string> aes_gcm_open(const AesKey& key, std::span<const std::uint8_t> sealed);

}  // namespace zembo::protect
