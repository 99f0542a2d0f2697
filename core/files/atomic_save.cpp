#include "core/files/atomic_save.h"

#include <string>

#include "core/files/file_io.h"
#include "core/files/read_json.h"
#include "core/files/replace_file.h"

namespace zembo {

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  auto temporary = target;
  temporary.replace_extension("tmp.json");
  return temporary;
}

std::expected<void, StorageError> save_atomically(std::string_view text, const std::filesystem::path& target,
                                                  const std::filesystem::path& previous, PreviousCopy policy) {
  const auto temporary = temporary_path_for(target);
  std::string content;
  content.reserve(text.size() + 1);
  content.append(text).push_back('\n');
  if (auto error = write_file_synced(temporary, content)) return std::unexpected(io_error(error));

  if (policy == PreviousCopy::refresh) {
    std::error_code exists_error;
    if (std::filesystem::exists(target, exists_error)) {
      if (auto error = copy_file_synced(target, previous)) return std::unexpected(io_error(error));
    } else if (exists_error) {
      return std::unexpected(io_error(exists_error));
    }
  }

  if (auto replaced = replace_file(temporary, target); !replaced) return replaced;

  auto read_back = read_json(target);
  if (!read_back) return std::unexpected(std::move(read_back.error()));
  return {};
}

}  // namespace zembo
