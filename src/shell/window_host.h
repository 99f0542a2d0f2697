#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/application_config.h"
#include "src/shell/result.h"

namespace zembo::shell {

struct PhysicalPosition {
  int x = 0;
  int y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

struct Monitor {
  std::string name;
  PhysicalRect geometry;
  PhysicalRect work_area;
  double scale_factor = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// How a window is built. Sizes are logical pixels, the position physical.
struct WindowOptions {
  std::string label;
  std::string page_address;  // relative to the page origin: "index.html#/warning"
  std::string title;
  config::LogicalSize inner_size{800, 600};
  std::optional<config::LogicalSize> min_size;
  std::optional<config::LogicalSize> max_size;
  std::optional<PhysicalPosition> position;
  bool resizable = true;
  bool centered = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool focusable = true;
  bool focused = true;  // take the focus when first shown; off for the heads-up
  bool fullscreen = false;
  bool transparent = false;
  // The page runs apart from the long-lived pages, in a web process shared
  // only with the other windows built this way, which ends once they are all
  // destroyed: whatever that process piled up goes with it.
  bool own_web_process = false;
};

WindowOptions window_options_from(const config::WindowDeclaration& declaration);

// The program's windows, addressed by label. Every call is carried out on the
// main thread: from another thread, actions are posted in order and return at
// once, queries wait for the main thread's answer.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual Result<void> build_window(const WindowOptions& options) = 0;
  // Destroys the window and its page without a close request.
  virtual Result<void> destroy_window(std::string_view label) = 0;
  virtual bool has_window(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() = 0;

  virtual Result<void> show(std::string_view label) = 0;
  virtual Result<void> hide(std::string_view label) = 0;
  virtual Result<void> center(std::string_view label) = 0;
  virtual Result<void> focus(std::string_view label) = 0;
  virtual Result<void> unminimize(std::string_view label) = 0;
  virtual Result<void> set_focusable(std::string_view label, bool focusable) = 0;
  virtual Result<void> set_fullscreen(std::string_view label, bool fullscreen) = 0;
  virtual Result<void> set_position(std::string_view label, PhysicalPosition position) = 0;
  virtual Result<void> set_size(std::string_view label, PhysicalSize size) = 0;

  virtual Result<PhysicalSize> outer_size(std::string_view label) = 0;
  virtual Result<bool> is_visible(std::string_view label) = 0;

  virtual Result<std::vector<Monitor>> monitors() = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<PhysicalPosition> cursor_position() = 0;
};

std::string window_not_found_text(std::string_view label);

}  // namespace zembo::shell
