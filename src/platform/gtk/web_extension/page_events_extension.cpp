// Loaded by WebKit into the web process that draws Zembo's pages. It takes
// the page events the host sends to a page as a user message and hands them
// to that page's bridge through JavaScriptCore's API: the events stay data
// from end to end, and no script source is compiled for any of them. It
// takes only the messages of a host of its own version, and confirms a
// delivery when the host asks, so the host knows its events arrive.
#include <webkit2/webkit-web-extension.h>

#include <string>
#include <string_view>

#include "core/version/app_version.h"
#include "src/platform/gtk/web_extension/page_events_message.h"

namespace {

constexpr const char* page_data_key = "zembo-page-events";

// One page's current document: its script context and, once the bridge has
// been found there, the bridge's delivery function (the bridge object is
// frozen, so the function never changes within a document).
struct DocumentBridge {
  JSCContext* context = nullptr;
  JSCValue* delivery = nullptr;

  ~DocumentBridge() {
    g_clear_object(&delivery);
    g_clear_object(&context);
  }
};

void free_document_bridge(gpointer data) { delete static_cast<DocumentBridge*>(data); }

// A new document in a page's main frame: what was known of the old one goes.
void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  auto* document = new DocumentBridge();
  document->context = webkit_frame_get_js_context(frame);
  g_object_set_data_full(G_OBJECT(page), page_data_key, document, free_document_bridge);
}

JSCValue* find_delivery(JSCContext* context) {
  JSCValue* bridge = jsc_context_get_value(context, zembo::platform::page_bridge_global);
  JSCValue* delivery = nullptr;
  if (jsc_value_is_object(bridge)) {
    delivery = jsc_value_object_get_property(bridge, zembo::platform::page_bridge_delivery);
    if (!jsc_value_is_function(delivery)) g_clear_object(&delivery);
  }
  g_object_unref(bridge);
  return delivery;
}

// Hands the events to the page's bridge; a page without one takes nothing.
void deliver(WebKitWebPage* page, GVariant* list) {
  auto* document = static_cast<DocumentBridge*>(g_object_get_data(G_OBJECT(page), page_data_key));
  if (document == nullptr) return;
  // A document still starting has no bridge yet: like a script call made
  // then, the events find no listener.
  if (document->delivery == nullptr) document->delivery = find_delivery(document->context);
  if (document->delivery == nullptr) return;

  const gchar** texts = g_variant_get_strv(list, nullptr);
  JSCValue* events = jsc_value_new_array_from_strv(document->context, texts);
  g_free(static_cast<gpointer>(texts));
  JSCValue* result = jsc_value_function_call(document->delivery, JSC_TYPE_VALUE, events, G_TYPE_NONE);
  g_clear_object(&result);
  g_object_unref(events);
  // The bridge reports its listeners' failures itself; nothing is left
  // pending for the next message.
  jsc_context_clear_exception(document->context);
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), zembo::platform::page_events_message_name) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(zembo::platform::page_events_message_type))) {
    return FALSE;
  }
  const gchar* version = nullptr;
  gboolean confirm = FALSE;
  GVariant* list = nullptr;
  g_variant_get(parameters, "(&sb@as)", &version, &confirm, &list);
  // Another version's host may mean other events: left unhandled, which the
  // host hears as a refusal and sends its events itself.
  const std::string_view own_version = zembo::app_version();
  if (std::string_view(version) != own_version) {
    g_variant_unref(list);
    return FALSE;
  }
  deliver(page, list);
  g_variant_unref(list);
  if (confirm) {
    const std::string own(own_version);
    webkit_user_message_send_reply(message, webkit_user_message_new(zembo::platform::page_events_message_name,
                                                                    g_variant_new_string(own.c_str())));
  }
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  // The bridge lives in the pages' own script world, the default one.
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
