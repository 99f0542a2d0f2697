#pragma once

#include <string>

namespace zembo::json {

enum class JsonErrorKind {
  wrong_type,
  invalid_value,
  missing_field,
  duplicate_field,
  wrong_length,
  malformed,
  trailing_characters,
  early_end,
};

// One reader failure. `message` is the whole display text; it names the key
// or the expecting text ("struct Settings with 5 elements") where one applies.
struct JsonError {
  JsonErrorKind kind{};
  std::string message;

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

}  // namespace zembo::json
