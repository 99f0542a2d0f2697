#include "src/platform/gtk/clipboard_service.h"

#include <gtk/gtk.h>

namespace zembo::platform {

shell::Result<void> ClipboardService::write_text(const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::unexpected(std::string("clipboard text must be UTF-8"));
  }
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr) return std::unexpected(std::string("no clipboard on this display"));
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  // Hand the text to a clipboard manager, where there is one, so it outlives us.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  gtk_clipboard_store(clipboard);
  return {};
}

}  // namespace zembo::platform
