/*
 * Makes WebKit's asynchronous script call look synchronous: the callback fills a heap record while
 * this function turns the default main context, on which that callback arrives.
 */
#include "src/platform/gtk/testing/page_script.h"

#include <thread>

namespace zembo::platform::testing {

std::string evaluate_page_script(WebKitWebView* view, const std::string& script, std::chrono::milliseconds limit) {
  struct Outcome {
    bool done = false;
    std::string text;
  };
  // Shared with the callback, which may still come after we stop waiting.
  auto* outcome = new Outcome;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          out->text = std::string("error: ") + error->message;
          g_error_free(error);
        } else {
          // The value as JavaScript converts it to a string: 1 + 1 answers "2", a plain object
          // "[object Object]", so a script that wants structure should answer JSON text.
          gchar* text = jsc_value_to_string(value);
          out->text = text;
          g_free(text);
          g_object_unref(value);
        }
        out->done = true;
      },
      outcome);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The limit is looked at between drains of the context, so a slow callback can run past it; the
  // short sleep keeps the wait from spinning.
  while (!outcome->done && std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!outcome->done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!outcome->done) return {};  // left for the late callback to write into
  std::string text = std::move(outcome->text);
  delete outcome;
  return text;
}

}  // namespace zembo::platform::testing
