/*
 * Maps a window's label to what a close request may do, and applies that to the event and the
 * window.
 */
#include "src/app/window_close_policy.h"

namespace zembo::app {

CloseAction window_close_policy(std::string_view label) {
  if (label == "quick" || label == "settings" || label == "dashboard") return CloseAction::hide;
  // The hyphen is part of the match: "overlay-0" stays open, while "overlay" closes.
  if (label.starts_with("overlay-")) return CloseAction::keep_open;
  return CloseAction::close;
}

}  // namespace zembo::app

namespace zembo::zembo_lib {

void handle_window_close(shell::AppHandle& app, const std::string& label, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::close_requested) return;
  switch (app::window_close_policy(label)) {
    case app::CloseAction::hide:
      // Refused before hiding, so the panel survives even when the hide fails.
      event.prevent_close();
      (void)app.windows().hide(label);  // a failed hide leaves the window as it was
      break;
    case app::CloseAction::keep_open: event.prevent_close(); break;
    case app::CloseAction::close: break;
  }
}

}  // namespace zembo::zembo_lib
