#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zembo::shell {

class AppHandle;

// One entry of a tray menu: an item with its id and text, a separator, or a
// submenu (an entry with children).
struct TrayMenuEntry {
  std::string id;
  std::string text;
  bool separator = false;
  std::vector<TrayMenuEntry> submenu;

  static TrayMenuEntry item(std::string id, std::string text) { return {std::move(id), std::move(text), false, {}}; }
  static TrayMenuEntry separator_line() { return {{}, {}, true, {}}; }
  static TrayMenuEntry sub(std::string text, std::vector<TrayMenuEntry> entries) {
    return {{}, std::move(text), false, std::move(entries)};
  }
};

enum class TrayEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class ButtonState { up, down };

struct TrayIconEvent {
  TrayEventKind kind = TrayEventKind::click;
  MouseButton button = MouseButton::left;
  ButtonState state = ButtonState::up;
};

struct TrayIconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

struct TrayIconOptions {
  std::string id;
  TrayIconImage icon;
  std::string tooltip;
  std::vector<TrayMenuEntry> menu;
  bool menu_on_left_click = false;
  std::function<void(AppHandle&, const TrayIconEvent&)> on_icon_event;
  std::function<void(AppHandle&, std::string_view item_id)> on_menu_event;
};

}  // namespace zembo::shell
