#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zembo::protect {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 over the concatenation of the given parts.
Sha256Digest sha256(std::initializer_list<std::span<const std::uint8_t>> parts);

// Two lower-case hexadecimal digits per byte, in byte order.
std::string lower_hex(std::span<const std::uint8_t> bytes);

}  // namespace zembo::protect
