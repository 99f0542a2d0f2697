#include "src/platform/gtk/fresh_first_frame.h"

namespace zembo::platform {
namespace {

// Answers after the page's next frame. WebKit runs the frame callbacks,
// draws the frame and sends it to the view in one task, so a timer set from
// a frame callback fires once that frame is on its way, and the answer
// reaches the view behind it on the same connection. A page with nothing new
// to draw sends no frame; the view's last one is then still right.
constexpr const char* after_next_frame =
    "return new Promise((answer) => requestAnimationFrame(() => setTimeout(answer)));";

}  // namespace

FreshFirstFrame::~FreshFirstFrame() { release(); }

void FreshFirstFrame::show(GtkWindow* window, WebKitWebView* view) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gtk_widget_get_visible(GTK_WIDGET(window)) || gdk_window == nullptr) {
    gtk_widget_show(GTK_WIDGET(window));
    return;
  }
  release();
  held_ = GDK_WINDOW(g_object_ref(gdk_window));
  gdk_window_freeze_updates(held_);
  gtk_widget_show(GTK_WIDGET(window));
  if (webkit_web_view_is_loading(view)) {
    loading_view_ = WEBKIT_WEB_VIEW(g_object_ref(view));
    load_handler_ = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    limit_source_ = g_timeout_add(static_cast<guint>(loading_limit.count()), on_limit, this);
    return;
  }
  ask_for_page_frame(view);
  limit_source_ = g_timeout_add(static_cast<guint>(limit.count()), on_limit, this);
}

void FreshFirstFrame::ask_for_page_frame(WebKitWebView* view) {
  waiting_ = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(view, after_next_frame, -1, nullptr, nullptr, nullptr, waiting_,
                                                 on_page_frame, this);
}

void FreshFirstFrame::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* hold = static_cast<FreshFirstFrame*>(self);
  g_signal_handler_disconnect(view, hold->load_handler_);
  hold->load_handler_ = 0;
  g_clear_object(&hold->loading_view_);
  hold->ask_for_page_frame(view);
}

void FreshFirstFrame::release() {
  if (load_handler_ != 0) {
    g_signal_handler_disconnect(loading_view_, load_handler_);
    load_handler_ = 0;
  }
  g_clear_object(&loading_view_);
  if (waiting_ != nullptr) {
    g_cancellable_cancel(waiting_);
    g_object_unref(waiting_);
    waiting_ = nullptr;
  }
  if (limit_source_ != 0) {
    g_source_remove(limit_source_);
    limit_source_ = 0;
  }
  if (held_ != nullptr) {
    if (!gdk_window_is_destroyed(held_)) gdk_window_thaw_updates(held_);
    g_object_unref(held_);
    held_ = nullptr;
  }
}

void FreshFirstFrame::on_page_frame(GObject* view, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  // A cancelled wait belongs to a showing already over; its hold may be gone.
  const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) g_error_free(error);
  // A page that failed to answer (it was loading, or it stopped) is not
  // waited for any longer.
  if (!cancelled) static_cast<FreshFirstFrame*>(self)->release();
}

gboolean FreshFirstFrame::on_limit(gpointer self) {
  auto* hold = static_cast<FreshFirstFrame*>(self);
  hold->limit_source_ = 0;
  hold->release();
  return G_SOURCE_REMOVE;
}

}  // namespace zembo::platform
