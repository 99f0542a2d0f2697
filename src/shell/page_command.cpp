#include "src/shell/page_command.h"

namespace zembo::shell {

std::string command_not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

}  // namespace zembo::shell
