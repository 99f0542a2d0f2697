/*
 * Renames the temporary file over the target, then syncs the folder, so an error from the second
 * step arrives with the new file already in place.
 */
#include "core/files/replace_file.h"

#include <cerrno>
#include <cstdio>

#include "core/files/file_io.h"

namespace zembo {

std::expected<void, StorageError> replace_file(const std::filesystem::path& temporary,
                                               const std::filesystem::path& target) {
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    return std::unexpected(StorageError{StorageError::Replace{os_error_text({errno, std::system_category()})}});
  }
  // A bare name such as "state.json" has an empty parent path, which cannot be opened, so the
  // current folder is used.
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  if (auto error = sync_directory(folder)) {
    return std::unexpected(StorageError{StorageError::Replace{os_error_text(error)}});
  }
  return {};
}

}  // namespace zembo
