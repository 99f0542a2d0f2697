#pragma once

namespace zembo::shell {

struct WindowEvent {
  enum class Kind { close_requested, destroyed, focused, unfocused };
  Kind kind = Kind::close_requested;

  // Only a close request can be refused; the window then stays as it is.
  void prevent_close() { close_prevented = true; }
  bool close_prevented = false;
};

}  // namespace zembo::shell
