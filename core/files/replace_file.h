#pragma once

#include <expected>
#include <filesystem>

#include "core/files/storage_error.h"

namespace zembo {

// Puts a fully written and synced temporary file in the target's place with
// one rename(2), so a reader sees the old or the new file and never a mix,
// then syncs the folder so the rename itself survives a power cut.
// Failures are StorageError::Replace with the system's text.
std::expected<void, StorageError> replace_file(const std::filesystem::path& temporary,
                                               const std::filesystem::path& target);

}  // namespace zembo
