#include "src/platform/gtk/gtk_page_bus.h"

#include <algorithm>

#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_window_host.h"

namespace zembo::platform {
namespace {

constexpr const char* deliver_body = "window.__ZEMBO__.__deliver(name, payload);";

}  // namespace

shell::Result<void> GtkPageBus::emit(std::string_view event, std::string payload_json) {
  if (!g_utf8_validate(event.data(), static_cast<gssize>(event.size()), nullptr) ||
      !g_utf8_validate(payload_json.data(), static_cast<gssize>(payload_json.size()), nullptr)) {
    return std::unexpected(std::string("page events must be UTF-8 text"));
  }
  if (app_.queue().on_main_thread()) {
    deliver(std::string(event), payload_json);
    return {};
  }
  auto task = [this, name = std::string(event), payload = std::move(payload_json)] { deliver(name, payload); };
  if (!app_.queue().post(std::move(task))) return std::unexpected(shell::MainThreadQueue::stopping_text());
  return {};
}

void GtkPageBus::deliver(const std::string& event, const std::string& payload_json) {
  const auto listeners = app_.listeners().listeners_of(event);
  if (listeners.empty()) return;
  app_.window_host().for_each_window([&](PageWindow& window) {
    if (std::find(listeners.begin(), listeners.end(), window.view_id) == listeners.end()) return;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
    // WebKit reads the arguments but never takes the floating reference, so
    // without a reference of our own every delivery's payload stayed in
    // memory for good.
    GVariant* values = g_variant_ref_sink(g_variant_builder_end(&arguments));
    webkit_web_view_call_async_javascript_function(window.view, deliver_body, -1, values, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
    g_variant_unref(values);
  });
}

}  // namespace zembo::platform
