#pragma once

#include <filesystem>
#include <system_error>

namespace zembo {

// The data folder holds program names, times and exports with decrypted
// window titles, so it is its user's alone, whatever the umask: folders
// 0700 and files 0600.
inline constexpr std::filesystem::perms kPrivateFolderPerms = std::filesystem::perms::owner_all;
inline constexpr std::filesystem::perms kPrivateFilePerms =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// Creates `folder` and whatever of its parents is missing, each new folder
// 0700; folders that exist are left as they are.
std::error_code create_private_folders(const std::filesystem::path& folder);

// Creates an empty file 0600 unless something exists at the path already.
std::error_code create_private_file(const std::filesystem::path& file);

// Narrows `folder` and everything below it that this user owns: folders to
// 0700, regular files to 0600. Symbolic links below `folder` are not
// followed and entries of other users are left alone. Best effort: an entry that cannot be
// changed is skipped, since a readable folder beats no program at all.
void restrict_to_owner(const std::filesystem::path& folder);

}  // namespace zembo
