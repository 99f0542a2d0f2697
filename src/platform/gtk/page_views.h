#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "src/shell/listener_registry.h"
#include "src/shell/window_host.h"

namespace zembo::platform {

class GtkApp;

// The web side of the windows: one web context for all views (they keep no
// website data), the page scheme, and views that each carry the bridge for
// their own window label. The views share one web process, but those built
// with `own_web_process`, which share another.
class PageViews {
 public:
  explicit PageViews(GtkApp& app);
  ~PageViews();
  PageViews(const PageViews&) = delete;
  PageViews& operator=(const PageViews&) = delete;

  // A view that loads `options.page_address` and reports its page's messages
  // as coming from the window `options.label`.
  WebKitWebView* create(const shell::WindowOptions& options, shell::ListenerRegistry::ViewId view_id);
  void forget(WebKitWebView* view);

  // The web process is told to load our extension, which takes page events
  // as messages; without it (an executable copied away from its folder, or
  // a folder others could change) the events go as script calls.
  bool event_extension_found() const { return event_extension_found_; }

 private:
  GtkApp& app_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  // The live views of each web process: the long-lived pages', and the one
  // of the windows built with `own_web_process`.
  std::vector<WebKitWebView*> shared_process_views_;
  std::vector<WebKitWebView*> own_process_views_;
  std::string development_policy_;  // empty in a release build
  bool event_extension_found_ = false;
};

}  // namespace zembo::platform
