#pragma once

#include <expected>
#include <span>
#include <string>

#include "core/protect/bytes.h"

namespace zembo::protect {

// Data protection for the current user: values only this user's key opens.
// The key is the per-user key file (user_key_file.h), made at first need.
// Errors are whole display texts: "DPAPI encryption failed: " or
// "DPAPI decryption failed: " followed by the reason.
std::expected<Bytes, std::string> protect_data(std::span<const std::uint8_t> clear);
std::expected<Bytes, std::string> unprotect_data(std::span<const std::uint8_t> protected_bytes);

}  // namespace zembo::protect
