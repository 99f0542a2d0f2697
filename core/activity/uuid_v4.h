#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

namespace zembo {

using UuidBytes = std::array<std::uint8_t, 16>;

// A random version-4 UUID (RFC 9562: version nibble 4, variant bits 10).
std::expected<UuidBytes, std::string> random_uuid_v4();

// The hyphenated lower-case form, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string uuid_text(const UuidBytes& uuid);

}  // namespace zembo
