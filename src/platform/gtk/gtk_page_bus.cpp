#include "src/platform/gtk/gtk_page_bus.h"

#include <string>

#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_window_host.h"

namespace zembo::platform {
namespace {

constexpr const char* deliver_body = "window.__ZEMBO__.__deliver(events);";

// One page's events as the bridge takes them: a flat list, name, payload,
// name, payload, ... WebKit passes no arrays to a function call, but objects,
// so the list goes as an array-like object {"0": name, "1": payload, ...,
// "length": n}.
GVariant* call_arguments(const std::vector<const std::string*>& texts) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a{sv}"));
  for (std::size_t index = 0; index < texts.size(); ++index) {
    const std::string key = std::to_string(index);
    g_variant_builder_add(&list, "{sv}", key.c_str(), g_variant_new_string(texts[index]->c_str()));
  }
  g_variant_builder_add(&list, "{sv}", "length", g_variant_new_int32(static_cast<gint32>(texts.size())));
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "events", g_variant_builder_end(&list));
  // WebKit reads the arguments but never takes the floating reference, so
  // without a reference of our own every delivery stayed in memory for good.
  return g_variant_ref_sink(g_variant_builder_end(&arguments));
}

}  // namespace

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
  // work under way joins this delivery.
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
    GVariant* arguments = call_arguments(texts);
    webkit_web_view_call_async_javascript_function(window.view, deliver_body, -1, arguments, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
    g_variant_unref(arguments);
  });
}

}  // namespace zembo::platform
