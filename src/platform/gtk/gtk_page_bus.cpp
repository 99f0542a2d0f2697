#include "src/platform/gtk/gtk_page_bus.h"

#include <string>

#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_window_host.h"
#include "src/platform/gtk/web_extension/page_events_message.h"

namespace zembo::platform {
namespace {

constexpr const char* deliver_body = "window.__ZEMBO__.__deliver(events);";

// The flat list a page's bridge takes: name, payload, name, payload, ...
GVariant* event_list(const std::vector<const std::string*>& texts) {
  std::vector<const char*> strings;
  strings.reserve(texts.size());
  for (const std::string* text : texts) strings.push_back(text->c_str());
  return g_variant_ref_sink(g_variant_new_strv(strings.data(), static_cast<gssize>(strings.size())));
}

void send_by_message(WebKitWebView* view, GVariant* events) {
  // The message takes its own reference to the list and is consumed by the
  // send; no answer is asked for, so none crosses back.
  WebKitUserMessage* message = webkit_user_message_new(page_events_message_name, events);
  webkit_web_view_send_message_to_page(view, message, nullptr, nullptr, nullptr);
}

void send_by_script_call(WebKitWebView* view, GVariant* events) {
  // WebKit passes no arrays to a function call, but objects: the list goes
  // as an array-like object, {"0": name, "1": payload, ..., "length": n}.
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a{sv}"));
  const gsize length = g_variant_n_children(events);
  for (gsize index = 0; index < length; ++index) {
    const std::string key = std::to_string(index);
    GVariant* text = g_variant_get_child_value(events, index);
    g_variant_builder_add(&list, "{sv}", key.c_str(), text);
    g_variant_unref(text);
  }
  g_variant_builder_add(&list, "{sv}", "length", g_variant_new_int32(static_cast<gint32>(length)));
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "events", g_variant_builder_end(&list));
  // WebKit reads the arguments but never takes the floating reference, so
  // without a reference of our own every delivery stayed in memory for good.
  GVariant* values = g_variant_ref_sink(g_variant_builder_end(&arguments));
  webkit_web_view_call_async_javascript_function(view, deliver_body, -1, values, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
  g_variant_unref(values);
}

}  // namespace

GtkPageBus::GtkPageBus(GtkApp& app)
    : app_(app),
      channel_(app.window_host().page_views().event_extension_found() ? Channel::extension_message
                                                                      : Channel::script_call) {}

shell::Result<void> GtkPageBus::emit(std::string_view event, std::string payload_json) {
  if (!g_utf8_validate(event.data(), static_cast<gssize>(event.size()), nullptr) ||
      !g_utf8_validate(payload_json.data(), static_cast<gssize>(payload_json.size()), nullptr)) {
    return std::unexpected(std::string("page events must be UTF-8 text"));
  }
  if (app_.queue().on_main_thread()) {
    gather(std::string(event), std::move(payload_json));
    return {};
  }
  // Gathered on the main thread in the queue's order, so an event sent from
  // here never overtakes work posted before it.
  auto task = [this, name = std::string(event), payload = std::move(payload_json)]() mutable {
    gather(std::move(name), std::move(payload));
  };
  if (!app_.queue().post(std::move(task))) return std::unexpected(shell::MainThreadQueue::stopping_text());
  return {};
}

void GtkPageBus::gather(std::string event, std::string payload_json) {
  gathered_.emplace_back(std::move(event), std::move(payload_json));
  if (flush_posted_) return;
  // Behind whatever the main thread has queued already, so the rest of the
  // work under way (the engine's events posted with it) joins this delivery.
  flush_posted_ = app_.queue().post([this] { flush(); });
  if (!flush_posted_) flush();  // the loop is stopping and runs no more posted work
}

void GtkPageBus::flush() {
  flush_posted_ = false;
  if (gathered_.empty()) return;
  const std::vector<Event> events = std::exchange(gathered_, {});
  app_.window_host().for_each_window([&](PageWindow& window) {
    std::vector<const std::string*> texts;
    for (const auto& [name, payload] : events) {
      if (!app_.listeners().listens(window.view_id, name)) continue;
      texts.push_back(&name);
      texts.push_back(&payload);
    }
    if (texts.empty()) return;
    GVariant* list = event_list(texts);
    if (channel_ == Channel::extension_message) {
      send_by_message(window.view, list);
    } else {
      send_by_script_call(window.view, list);
    }
    g_variant_unref(list);
  });
}

}  // namespace zembo::platform
