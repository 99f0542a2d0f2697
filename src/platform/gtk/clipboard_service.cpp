#include "src/platform/gtk/clipboard_service.h"

#include <gtk/gtk.h>

namespace zembo::platform {

shell::Result<void> ClipboardService::write_text(const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::unexpected(std::string("clipboard text must be UTF-8"));
  }
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr) return std::unexpected(std::string("no clipboard on this display"));
  // Only the selection is taken: handing the text to a clipboard manager
  // waits for it in a nested event loop (up to ten seconds when it never
  // answers), and every command, tray item and exit request would then run
  // inside this call.
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  return {};
}

}  // namespace zembo::platform
