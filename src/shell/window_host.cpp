/*
 * Turns a window declared in the configuration into build options, and words the error for an
 * unknown label in one place.
 */
#include "src/shell/window_host.h"

namespace zembo::shell {

WindowOptions window_options_from(const config::WindowDeclaration& declaration) {
  // `position`, `focused` and `own_web_process` are not set here and keep their defaults: no
  // position, true and false.
  WindowOptions options;
  options.label = std::string(declaration.label);
  options.page_address = std::string(declaration.page_address);
  options.title = std::string(declaration.title);
  options.inner_size = declaration.inner_size;
  options.min_size = declaration.min_size;
  options.max_size = declaration.max_size;
  options.resizable = declaration.resizable;
  options.centered = declaration.centered;
  options.visible = declaration.visible;
  options.decorations = declaration.decorations;
  options.always_on_top = declaration.always_on_top;
  // The two flags have opposite senses: a declared taskbar button means the taskbar is not
  // skipped.
  options.skip_taskbar = !declaration.taskbar_button;
  options.shadow = declaration.shadow;
  options.focusable = declaration.focusable;
  options.fullscreen = declaration.fullscreen;
  options.transparent = declaration.transparent;
  return options;
}

std::string window_not_found_text(std::string_view label) { return "window not found: " + std::string(label); }

}  // namespace zembo::shell
