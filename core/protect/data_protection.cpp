/*
 * Joins the user's key file to the AES-GCM functions. Both directions find the key's path, read
 * the key and then seal or open, and the first step that fails ends the call with its reason. That
 * reason gets the prefix of its direction, so a caller can show the error as it stands.
 */
#include "core/protect/data_protection.h"

#include "core/protect/aes_gcm.h"
#include "core/protect/user_key_file.h"

namespace zembo::protect {
namespace {

constexpr std::string_view kEncryptionFailed = "DPAPI encryption failed: ";
constexpr std::string_view kDecryptionFailed = "DPAPI decryption failed: ";

std::string prefixed(std::string_view prefix, const std::string& reason) { return std::string(prefix) + reason; }

}  // namespace

std::expected<Bytes, std::string> protect_data(std::span<const std::uint8_t> clear) {
  auto path = user_key_file_path();
  if (!path) return std::unexpected(prefixed(kEncryptionFailed, path.error()));
  // Once a key file exists, a failure to load it is returned here; no new key replaces it, since
  // data sealed earlier would then no longer open.
  auto key = load_or_create_user_key(*path);
  if (!key) return std::unexpected(prefixed(kEncryptionFailed, key.error()));
  auto sealed = aes_gcm_seal(*key, clear);
  if (!sealed) return std::unexpected(prefixed(kEncryptionFailed, sealed.error()));
  return sealed;
}

std::expected<Bytes, std::string> unprotect_data(std::span<const std::uint8_t> protected_bytes) {
  auto path = user_key_file_path();
  if (!path) return std::unexpected(prefixed(kDecryptionFailed, path.error()));
  // Opening needs an existing key: a new one could not open anything.
  auto key = load_user_key(*path);
  if (!key) return std::unexpected(prefixed(kDecryptionFailed, key.error()));
  auto opened = aes_gcm_open(*key, protected_bytes);
  if (!opened) return std::unexpected(prefixed(kDecryptionFailed, opened.error()));
  return opened;
}

}  // namespace zembo::protect
