#pragma once

#include <string>
#include <string_view>

#include "src/shell/app_handle.h"
#include "src/shell/window_event.h"

namespace zembo::app {

enum class CloseAction {
  hide,       // refuse the close and hide the window
  keep_open,  // refuse the close and do nothing else
  close,      // let the window close
};

// The panels are kept and hidden, break overlays cannot be closed, any other
// window (the heads-up) closes.
CloseAction window_close_policy(std::string_view label);

}  // namespace zembo::app

namespace zembo::zembo_lib {

// The window-event handler: acts on close requests by the policy above.
void handle_window_close(shell::AppHandle& app, const std::string& label, shell::WindowEvent& event);

}  // namespace zembo::zembo_lib
