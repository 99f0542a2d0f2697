#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json_codec.h"
#include "src/shell/page_command.h"
#include "src/shell/result.h"

namespace zembo::commands {

// A command body's result as the page receives it: the compact JSON of its
// value, null for nothing, or its error text unchanged.
template <class T>
shell::CommandAnswer answer_of(const shell::Result<T>& result) {
  if (!result) return std::unexpected(result.error());
  if constexpr (std::is_void_v<T>) {
    return std::string("null");
  } else {
    return json::to_compact_text(*result);
  }
}

}  // namespace zembo::commands
