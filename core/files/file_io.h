#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zembo {

// Small POSIX file helpers. Each opens, uses and closes its file within the
// call; interrupted calls are retried and short transfers continued. Files
// they create are 0600 (private_files.h); an existing file keeps its mode.

// The whole content of a file. A missing file reports
// std::errc::no_such_file_or_directory, which the loaders tell apart.
std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path);

// Creates or empties the file, writes `content` and forces it to the disk.
std::error_code write_file_synced(const std::filesystem::path& path, std::string_view content);

// Copies a file's content over `to` (created or emptied) and forces it to disk.
std::error_code copy_file_synced(const std::filesystem::path& from, const std::filesystem::path& to);

// Why an append failed: the file could not be opened, or the line could not
// be written (or closed) once it was.
struct AppendFailure {
  enum class Step { open, write };
  Step step = Step::open;
  std::error_code code;
};

// Appends `line` at the end of the file (created when missing) with one
// write, so lines appended by other threads or processes never mix.
std::expected<void, AppendFailure> append_with_one_write(const std::filesystem::path& path, std::string_view line);

// Forces a folder's entries (a rename into it) to disk.
std::error_code sync_directory(const std::filesystem::path& folder);

}  // namespace zembo
