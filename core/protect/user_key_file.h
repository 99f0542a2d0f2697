#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "core/protect/aes_gcm.h"

namespace zembo::protect {

// Where the current user's data-protection key lives:
// $XDG_CONFIG_HOME/Zembo/user-data.key, else ~/.config/Zembo/user-data.key.
// It is kept outside the data folder so that a copied data folder does not
// carry the key that opens its protected values.
std::expected<std::filesystem::path, std::string> user_key_file_path();

// Reads the key. The file must be a regular file owned by this user with no
// group or other permission bits, holding exactly 32 bytes.
std::expected<AesKey, std::string> load_user_key(const std::filesystem::path& key_file);

// Reads the key, or makes a new random one when there is no file yet (mode
// 0600 in a folder created 0700). Two processes racing here end up with the
// same key: the file appears whole, by link(2), or not at all.
std::expected<AesKey, std::string> load_or_create_user_key(const std::filesystem::path& key_file);

}  // namespace zembo::protect
