#pragma once

#include <expected>
#include <string>

namespace zembo::shell {

// Every shell operation answers its value or the display text of its error.
template <class T>
using Result = std::expected<T, std::string>;

}  // namespace zembo::shell
