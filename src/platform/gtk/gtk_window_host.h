#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>

#include "src/platform/gtk/fresh_first_frame.h"
#include "src/platform/gtk/page_views.h"
#include "src/shell/page_bridge.h"
#include "src/shell/window_host.h"

namespace zembo::platform {

class GtkApp;

// One window of the program: a GtkWindow holding one web view.
struct PageWindow {
  shell::WindowOptions options;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  shell::ListenerRegistry::ViewId view_id = 0;
  // The main button's last press on the view while it holds the button: the
  // first of a run of clicks, or a second or third one.
  enum class MainPress { none, first, repeated };
  MainPress main_press = MainPress::none;
  FreshFirstFrame first_frame;
};

// What a page may do to its own window; runs on the main thread.
class PageWindowActions : public shell::OwnWindowActions {
 public:
  explicit PageWindowActions(PageWindow& window) : window_(window) {}
  shell::Result<void> hide() override;
  shell::Result<void> minimize() override;
  shell::Result<void> start_dragging() override;
  shell::Result<void> toggle_maximize() override;

 private:
  PageWindow& window_;
};

class GtkWindowHost final : public shell::WindowHost {
 public:
  explicit GtkWindowHost(GtkApp& app);
  ~GtkWindowHost() override;

  shell::Result<void> build_window(const shell::WindowOptions& options) override;
  shell::Result<void> destroy_window(std::string_view label) override;
  bool has_window(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  shell::Result<void> show(std::string_view label) override;
  shell::Result<void> hide(std::string_view label) override;
  shell::Result<void> center(std::string_view label) override;
  shell::Result<void> focus(std::string_view label) override;
  shell::Result<void> unminimize(std::string_view label) override;
  shell::Result<void> set_focusable(std::string_view label, bool focusable) override;
  shell::Result<void> set_fullscreen(std::string_view label, bool fullscreen) override;
  shell::Result<void> set_position(std::string_view label, shell::PhysicalPosition position) override;
  shell::Result<void> set_size(std::string_view label, shell::PhysicalSize size) override;
  shell::Result<shell::PhysicalSize> outer_size(std::string_view label) override;
  shell::Result<bool> is_visible(std::string_view label) override;
  shell::Result<std::vector<shell::Monitor>> monitors() override;
  shell::Result<std::optional<shell::Monitor>> primary_monitor() override;
  shell::Result<shell::PhysicalPosition> cursor_position() override;

  // Main thread only.
  PageWindow* find(std::string_view label);
  template <class Visit>
  void for_each_window(Visit visit) {
    for (auto& [label, window] : windows_) visit(*window);
  }
  const PageViews& page_views() const { return views_; }

 private:
  using WindowTask = std::function<shell::Result<void>(PageWindow&)>;
  // Runs at once on the main thread; from another thread it is posted and
  // answers success without waiting.
  shell::Result<void> act(std::string_view label, WindowTask task);
  template <class T>
  shell::Result<T> ask(std::function<shell::Result<T>()> task);

  shell::Result<void> build_on_main(const shell::WindowOptions& options);
  void on_destroyed(GtkWidget* widget);

  static gboolean on_delete_event(GtkWidget* widget, GdkEvent* event, gpointer data);
  static void on_destroy(GtkWidget* widget, gpointer data);
  static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer data);
  PageWindow* find_by_widget(GtkWidget* widget);

  GtkApp& app_;
  PageViews views_;
  std::map<std::string, std::unique_ptr<PageWindow>, std::less<>> windows_;
  std::vector<std::string> order_;
  shell::ListenerRegistry::ViewId next_view_id_ = 1;
};

}  // namespace zembo::platform
