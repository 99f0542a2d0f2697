#pragma once

#include <string>
#include <system_error>
#include <variant>

#include "core/json/json_error.h"

namespace zembo {

// Why a file save or a storage operation failed. Each cause keeps the
// failing layer's own text; `display_text()` puts the prefix the user sees in
// front of it.
struct StorageError {
  // An operating-system or file error: "<message> (os error <code>)".
  struct Io {
    std::string message;
    friend bool operator==(const Io&, const Io&) = default;
  };
  // A JSON reading or writing error, with the reader's line and column.
  struct Json {
    std::string message;
    friend bool operator==(const Json&, const Json&) = default;
  };
  // A save that could not put its file in place (or was refused before it).
  struct Replace {
    std::string message;
    friend bool operator==(const Replace&, const Replace&) = default;
  };

  std::variant<Io, Json, Replace> cause;

  // "I/O error: ...", "JSON error: ..." or "Atomic file replacement failed: ...".
  std::string display_text() const;

  template <class Cause>
  bool is() const {
    return std::holds_alternative<Cause>(cause);
  }

  friend bool operator==(const StorageError&, const StorageError&) = default;
};

// The system's text of an error code followed by " (os error <code>)".
std::string os_error_text(std::error_code code);

StorageError io_error(std::error_code code);
StorageError json_error(const json::JsonError& error);

}  // namespace zembo
