#pragma once

#include <exception>
#include <string>

namespace zembo::shell {

// The text of the exception being handled, for a catch-all that reports it.
// Call only inside a catch block.
inline std::string current_exception_text() {
  try {
    throw;
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace zembo::shell
