#pragma once

#include <string>

#include "src/shell/result.h"

namespace zembo::shell {

// One call of a program command by a page. The window label is the host's
// own knowledge of the calling view, never a value the page sent.
struct PageCommand {
  std::string name;
  std::string args_json;  // one compact JSON object
  std::string window_label;
};

// The command's compact JSON answer ("null" when it returns nothing), or the
// error text the page receives unchanged.
using CommandAnswer = Result<std::string>;

// The shell's own answer to a command that no handler knows.
std::string command_not_found_text(std::string_view name);

}  // namespace zembo::shell
