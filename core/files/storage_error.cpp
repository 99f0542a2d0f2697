/*
 * Turns error codes and JSON errors into StorageError values and builds the displayed text by
 * visiting whichever cause is held.
 */
#include "core/files/storage_error.h"

#include <type_traits>

namespace zembo {

std::string StorageError::display_text() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::remove_cvref_t<decltype(c)>;
        // Replace is the untested last branch, so a newly added cause would silently get its
        // prefix.
        if constexpr (std::is_same_v<C, Io>) return "I/O error: " + c.message;
        else if constexpr (std::is_same_v<C, Json>) return "JSON error: " + c.message;
        else return "Atomic file replacement failed: " + c.message;
      },
      cause);
}

std::string os_error_text(std::error_code code) {
  // ENOENT, for example, gives "No such file or directory (os error 2)".
  return code.message() + " (os error " + std::to_string(code.value()) + ")";
}

StorageError io_error(std::error_code code) { return StorageError{StorageError::Io{os_error_text(code)}}; }

StorageError json_error(const json::JsonError& error) { return StorageError{StorageError::Json{error.message}}; }

}  // namespace zembo
