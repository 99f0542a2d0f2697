#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>

namespace zembo::platform {

// Shows a hidden window so that the first frame it puts on the screen is
// one its page drew after the showing.
//
// A web view keeps the last frame it had when its window was hidden and
// paints it as soon as the window is shown again, some 20 ms before the
// page's next frame reaches it: a look-away break's overlay first showed
// the blink break it had shown before, a heads-up what it showed when its
// previous warning ended. The page learns that it is visible only once its
// window is shown, so the window is shown with its drawing held back, the
// page is asked for its next frame, and the window draws once that frame has
// reached the view, or after `limit` with whatever it has then. Until then
// the window is on the screen but undrawn: without a compositor, what was
// there before shows. A window shown as soon as it is built (an overlay of a
// break that came without a heads-up, its page in a web process only just
// started) first waits for its page to load, up to `loading_limit` in all,
// so that what it puts on the screen first is a frame of its page; that page
// may then draw its first reads' answers a frame or two later.
//
// Main thread only.
class FreshFirstFrame {
 public:
  static constexpr std::chrono::milliseconds limit{250};
  static constexpr std::chrono::milliseconds loading_limit{3000};

  FreshFirstFrame() = default;
  ~FreshFirstFrame();
  FreshFirstFrame(const FreshFirstFrame&) = delete;
  FreshFirstFrame& operator=(const FreshFirstFrame&) = delete;

  // Shows `window`, which holds `view`; a window already shown is left as it is.
  void show(GtkWindow* window, WebKitWebView* view);
  // Lets the window draw again; call it when the window is hidden.
  void release();

 private:
  void ask_for_page_frame(WebKitWebView* view);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_page_frame(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_limit(gpointer self);

  GdkWindow* held_ = nullptr;
  WebKitWebView* loading_view_ = nullptr;
  gulong load_handler_ = 0;
  GCancellable* waiting_ = nullptr;
  guint limit_source_ = 0;
};

}  // namespace zembo::platform
