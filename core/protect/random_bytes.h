#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "core/protect/bytes.h"

namespace zembo::protect {

// Bytes from OpenSSL's cryptographically secure generator, or its error text.
std::expected<Bytes, std::string> random_bytes(std::size_t count);

}  // namespace zembo::protect
