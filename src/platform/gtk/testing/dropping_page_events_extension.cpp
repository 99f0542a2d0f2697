// A page-event module that takes every page-event message and does nothing
// with it, never answering: as a module that hangs would.
#include <webkit2/webkit-web-extension.h>

#include "src/platform/gtk/web_extension/page_events_message.h"

namespace {

gboolean on_user_message(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), zembo::platform::page_events_message_name) != 0) return FALSE;
  // Kept for good: a message let go unanswered would answer "unhandled".
  g_object_ref(message);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
