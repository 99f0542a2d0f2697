#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "core/files/storage_error.h"

namespace zembo {

// Whether a save first copies the file it replaces to its previous copy.
// `keep` leaves the previous copy alone: used when the file being replaced
// could not be read at start and the previous copy is the last good one.
enum class PreviousCopy { refresh, keep };

// "settings.json" -> "settings.tmp.json".
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Writes `text` and one "\n" to the temporary file and forces it to disk,
// copies the old target to `previous` (when there is one and `policy` says
// so), renames the temporary file over the target and reads the result back
// as JSON. Until the rename the target is untouched; a failure before it
// leaves at most the temporary file behind. The caller holds the save lock.
std::expected<void, StorageError> save_atomically(std::string_view text, const std::filesystem::path& target,
                                                  const std::filesystem::path& previous, PreviousCopy policy);

}  // namespace zembo
