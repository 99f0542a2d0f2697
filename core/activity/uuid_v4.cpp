#include "core/activity/uuid_v4.h"

#include <algorithm>
#include <span>

#include "core/protect/random_bytes.h"
#include "core/protect/sha256.h"

namespace zembo {

std::expected<UuidBytes, std::string> random_uuid_v4() {
  auto random = protect::random_bytes(16);
  if (!random) return std::unexpected(random.error());
  UuidBytes uuid{};
  std::ranges::copy(*random, uuid.begin());
  uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0f) | 0x40);
  uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3f) | 0x80);
  return uuid;
}

std::string uuid_text(const UuidBytes& uuid) {
  const std::span<const std::uint8_t> bytes(uuid);
  return protect::lower_hex(bytes.subspan(0, 4)) + "-" + protect::lower_hex(bytes.subspan(4, 2)) + "-" +
         protect::lower_hex(bytes.subspan(6, 2)) + "-" + protect::lower_hex(bytes.subspan(8, 2)) + "-" +
         protect::lower_hex(bytes.subspan(10, 6));
}

}  // namespace zembo
