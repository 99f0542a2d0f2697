/*
 * Keeps the program's GTK windows by label and turns requests about them into GTK calls on the
 * main thread. Requests that change a window go through `act`, while building and queries go
 * through `ask`, which brings an answer back. Both look the label up inside the main-thread task,
 * so a window destroyed in the meantime is not found instead of being used through a stale
 * pointer. Signals travel the other way: static handlers find the record by its widget and pass an
 * event to the app. A record enters `windows_` and `order_` at the end of `build_on_main` and
 * leaves both when GTK reports the window destroyed.
 */
#include "src/platform/gtk/gtk_window_host.h"

#include <algorithm>
#include <cmath>

#include "src/platform/gtk/gtk_app.h"

namespace zembo::platform {
namespace {

// The floor of 1 also keeps `logical` from dividing by zero.
int scale_of(GtkWindow* window) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window))); }

// Integer division drops the remainder: at scale 2 a physical 101 becomes 50, which reads back as
// 100.
int logical(int physical, int scale) { return physical / scale; }

// The origin is scaled along with the size: at scale 2, x 1920 and width 1280 become x 3840 and
// width 2560.
shell::PhysicalRect physical_rect(const GdkRectangle& rect, int scale) {
  return {rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
}

shell::Monitor monitor_record(GdkMonitor* monitor) {
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle geometry;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  const char* model = gdk_monitor_get_model(monitor);
  // A monitor may have no model; a string cannot be built from null, so it gets an empty name.
  return {model != nullptr ? model : "", physical_rect(geometry, scale), physical_rect(work_area, scale),
          static_cast<double>(scale)};
}

// A realized window has a GdkWindow, which GDK can match to a monitor directly. Without one, the
// position GTK holds for the window decides.
GdkMonitor* monitor_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window)); gdk_window != nullptr) {
    return gdk_display_get_monitor_at_window(display, gdk_window);
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  return gdk_display_get_monitor_at_point(display, x, y);
}

// Full screen on the monitor under the window's placed corner, which is
// where an overlay is put for its monitor; the window manager on its own
// would pick the monitor holding most of the window.
void fullscreen_where_placed(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // GTK takes the monitor's index here, not the GdkMonitor, so the pointer is matched against each
  // index in turn.
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    if (gdk_display_get_monitor(display, i) == monitor) {
      gtk_window_fullscreen_on_monitor(window, gtk_window_get_screen(window), i);
      return;
    }
  }
  // Reached when no index matches the monitor; the choice is then left to the window manager.
  gtk_window_fullscreen(window);
}

// Records the state of the main button for `start_dragging`. It returns FALSE on each path so that
// the web view still gets the event.
gboolean on_view_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button != 1) return FALSE;
  auto* window = static_cast<PageWindow*>(data);
  switch (event->type) {
    case GDK_BUTTON_PRESS: {
      // A press that makes a double or triple click has that event queued
      // right behind it.
      GdkEvent* next = gdk_event_peek();
      // On a double click the second plain press comes before its GDK_2BUTTON_PRESS. Looking ahead
      // marks that press as repeated at once, so a drag request handled between the two events
      // does not take it for a first press.
      const bool repeated = next != nullptr && (next->type == GDK_2BUTTON_PRESS || next->type == GDK_3BUTTON_PRESS);
      // `gdk_event_peek` returns a copy that the caller must free; the queued event stays where it
      // is.
      if (next != nullptr) gdk_event_free(next);
      window->main_press = repeated ? PageWindow::MainPress::repeated : PageWindow::MainPress::first;
      break;
    }
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS: window->main_press = PageWindow::MainPress::repeated; break;
    case GDK_BUTTON_RELEASE: window->main_press = PageWindow::MainPress::none; break;
    default: break;
  }
  return FALSE;
}

}  // namespace

// Takes the same two steps in the same order as `GtkWindowHost::hide`, so a change to one belongs
// in the other.
shell::Result<void> PageWindowActions::hide() {
  gtk_widget_hide(GTK_WIDGET(window_.window));
  window_.first_frame.release();
  return {};
}

shell::Result<void> PageWindowActions::minimize() {
  gtk_window_iconify(window_.window);
  return {};
}

// Each early return answers success, so the page cannot tell a drag that was passed over from one
// that began.
shell::Result<void> PageWindowActions::start_dragging() {
  // The page's message arrives after a round trip. A move is handed to the
  // window manager only while the press that started it is still held: a
  // click already released would leave the window stuck to the pointer. A
  // press of the same run that came after it would be taken from the page,
  // whose double press then never lands; that one asks for its own action.
  if (window_.main_press != PageWindow::MainPress::first) return {};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_.window));
  if (pointer == nullptr || gdk_window == nullptr) return {};
  GdkModifierType buttons{};
  // `main_press` only knows the events already delivered to the view. The device state is asked as
  // well, since the button may be up before its release event has been handled.
  gdk_device_get_state(pointer, gdk_window, nullptr, &buttons);
  if ((buttons & GDK_BUTTON1_MASK) == 0) return {};
  int x = 0;
  int y = 0;
  // Root coordinates, as `gtk_window_begin_move_drag` expects, and not relative to the window.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  guint32 time = gtk_get_current_event_time();
  gtk_window_begin_move_drag(window_.window, 1, x, y, time != 0 ? time : GDK_CURRENT_TIME);
  return {};
}

shell::Result<void> PageWindowActions::toggle_maximize() {
  // A window of fixed size (the quick panel) stays as it is.
  if (!gtk_window_get_resizable(window_.window)) return {};
  if (gtk_window_is_maximized(window_.window)) {
    gtk_window_unmaximize(window_.window);
  } else {
    gtk_window_maximize(window_.window);
  }
  return {};
}

GtkWindowHost::GtkWindowHost(GtkApp& app) : app_(app), views_(app) {}

GtkWindowHost::~GtkWindowHost() = default;

// The map's transparent comparison lets a string_view be looked up without building a string. The
// returned pointer is good only until the window is destroyed, so it must not be kept across calls
// that may do that.
PageWindow* GtkWindowHost::find(std::string_view label) {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

// Signals carry only the widget, so this walks all records. Null means the window has no record,
// either not yet or no longer, and the signal handlers then do nothing.
PageWindow* GtkWindowHost::find_by_widget(GtkWidget* widget) {
  for (auto& [label, window] : windows_) {
    if (GTK_WIDGET(window->window) == widget) return window.get();
  }
  return nullptr;
}

shell::Result<void> GtkWindowHost::act(std::string_view label, WindowTask task) {
  // The label is copied because a posted task may run after the caller's string is gone.
  auto run = [this, owned = std::string(label), task = std::move(task)]() -> shell::Result<void> {
    PageWindow* window = find(owned);
    if (window == nullptr) return std::unexpected(shell::window_not_found_text(owned));
    return task(*window);
  };
  if (app_.queue().on_main_thread()) return run();
  // The task's own result is dropped here. An unknown label is therefore an error to a caller on
  // the main thread but success to one on another thread, which only hears of a queue that refuses
  // the task.
  if (!app_.queue().post([run] { (void)run(); })) {
    return std::unexpected(shell::MainThreadQueue::stopping_text());
  }
  return {};
}

// The body can stay out of the header as long as each use of the template is in this source file.
template <class T>
shell::Result<T> GtkWindowHost::ask(std::function<shell::Result<T>()> task) {
  return app_.queue().query<T>(std::move(task));
}

shell::Result<void> GtkWindowHost::build_window(const shell::WindowOptions& options) {
  // Building waits even from another thread, so its caller learns of a failure.
  return ask<void>([this, options] { return build_on_main(options); });
}

// Both refusals come before any GTK object is made, so they leave nothing to undo.
shell::Result<void> GtkWindowHost::build_on_main(const shell::WindowOptions& options) {
  if (options.label.empty()) return std::unexpected(std::string("a window needs a label"));
  if (windows_.contains(options.label)) {
    return std::unexpected("a window labelled " + options.label + " already exists");
  }
  auto record = std::make_unique<PageWindow>();
  record->options = options;
  // Ids count up and are not handed out again when a window goes, so a window rebuilt under an old
  // label still gets an id of its own.
  record->view_id = next_view_id_++;
  record->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = record->window;

  gtk_window_set_title(window, options.title.c_str());
  if (GdkPixbuf* icon = app_.window_icon(); icon != nullptr) gtk_window_set_icon(window, icon);
  // Sizes in the options go to GTK unscaled, as logical pixels, unlike the position below, which
  // is physical. Halves round away from zero: 799.5 becomes 800.
  const int width = static_cast<int>(std::lround(options.inner_size.width));
  const int height = static_cast<int>(std::lround(options.inner_size.height));
  gtk_window_set_default_size(window, width, height);
  GdkGeometry geometry{};
  // GTK reads only the geometry fields whose flag is set, so a limit left out is not taken as a
  // limit of zero.
  int hints = 0;
  if (options.min_size) {
    geometry.min_width = static_cast<int>(std::lround(options.min_size->width));
    geometry.min_height = static_cast<int>(std::lround(options.min_size->height));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (options.max_size) {
    geometry.max_width = static_cast<int>(std::lround(options.max_size->width));
    geometry.max_height = static_cast<int>(std::lround(options.max_size->height));
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  gtk_window_set_resizable(window, options.resizable);
  gtk_window_set_decorated(window, options.decorations);
  gtk_window_set_keep_above(window, options.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, options.skip_taskbar);
  // Two separate settings: `focusable` decides whether the window takes the keyboard focus at all,
  // `focused` only whether it asks for it when it appears.
  gtk_window_set_accept_focus(window, options.focusable);
  gtk_window_set_focus_on_map(window, options.focused);
  // An explicit position wins over centring. It is physical, so x 300 at scale 2 is passed to GTK
  // as 150.
  if (options.position) {
    const int scale = scale_of(window);
    gtk_window_move(window, logical(options.position->x, scale), logical(options.position->y, scale));
  } else if (options.centered) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }

  record->view = views_.create(options, record->view_id);
  GtkWidget* view = GTK_WIDGET(record->view);
  // A window that cannot be resized takes the size its content asks for.
  if (!options.resizable) gtk_widget_set_size_request(view, width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Showing a window does not show its children, so the view needs its own call.
  gtk_widget_show(view);

  // Ahead of the view's own handlers, which take every press.
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_view_button), record.get());
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_view_button), record.get());
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), this);

  // Realized but unmapped: the page loads and runs while the window is hidden.
  gtk_widget_realize(GTK_WIDGET(window));
  // Asked for before the window is mapped, so that it appears in full screen from the start.
  if (options.fullscreen) fullscreen_where_placed(window);
  if (options.visible) gtk_widget_show(GTK_WIDGET(window));

  // Until the record is in the map, `find` and `find_by_widget` do not know the window, and a
  // signal raised by the steps above is passed over.
  order_.push_back(options.label);
  // Moving the unique_ptr leaves the PageWindow at the same address, so the pointer given to
  // `on_view_button` stays good.
  windows_.emplace(options.label, std::move(record));
  return {};
}

// `gtk_widget_destroy` raises no delete-event, so no `close_requested` is sent and the close
// cannot be prevented this way.
shell::Result<void> GtkWindowHost::destroy_window(std::string_view label) {
  // The record goes with the window (on_destroyed), so nothing of it is
  // touched after this.
  return act(label, [](PageWindow& w) -> shell::Result<void> {
    gtk_widget_destroy(GTK_WIDGET(w.window));
    return {};
  });
}

// Handles a close asked for from outside, such as the title bar's button. TRUE keeps the window;
// FALSE lets GTK go on to destroy it, which leads to `on_destroy`.
gboolean GtkWindowHost::on_delete_event(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowHost*>(data);
  PageWindow* window = self->find_by_widget(widget);
  if (window == nullptr) return FALSE;
  shell::WindowEvent event{shell::WindowEvent::Kind::close_requested};
  // Copied because a listener may destroy the window during the dispatch, and the record with it.
  const std::string label = window->options.label;
  self->app_.dispatch_window_event(label, event);
  return event.close_prevented ? TRUE : FALSE;
}

void GtkWindowHost::on_destroy(GtkWidget* widget, gpointer data) {
  static_cast<GtkWindowHost*>(data)->on_destroyed(widget);
}

// GTK may emit "destroy" more than once for a widget; a repeat finds no record and returns. The id
// and view are forgotten while the record still holds them. The event goes out last, so a listener
// finds the label already gone and may build a new window under it.
void GtkWindowHost::on_destroyed(GtkWidget* widget) {
  PageWindow* window = find_by_widget(widget);
  if (window == nullptr) return;
  const std::string label = window->options.label;
  app_.listeners().forget(window->view_id);
  views_.forget(window->view);
  std::erase(order_, label);
  // The label must still equal the map key, or `find` would give `end()`, which must not be
  // erased. `window` dangles from here on.
  windows_.erase(windows_.find(label));
  shell::WindowEvent event{shell::WindowEvent::Kind::destroyed};
  app_.dispatch_window_event(label, event);
}

// Returns FALSE so that GTK's own focus handling still runs; the same holds for `on_focus_out`.
gboolean GtkWindowHost::on_focus_in(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowHost*>(data);
  if (PageWindow* window = self->find_by_widget(widget)) {
    shell::WindowEvent event{shell::WindowEvent::Kind::focused};
    self->app_.dispatch_window_event(window->options.label, event);
  }
  return FALSE;
}

gboolean GtkWindowHost::on_focus_out(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowHost*>(data);
  if (PageWindow* window = self->find_by_widget(widget)) {
    shell::WindowEvent event{shell::WindowEvent::Kind::unfocused};
    self->app_.dispatch_window_event(window->options.label, event);
  }
  return FALSE;
}

// A query that fails also answers false, so false alone does not prove that the window is absent.
bool GtkWindowHost::has_window(std::string_view label) {
  auto found =
      ask<bool>([this, owned = std::string(label)]() -> shell::Result<bool> { return find(owned) != nullptr; });
  return found.value_or(false);
}

// Labels come in the order the windows were built, which the map, sorted by label, cannot give. A
// failed query reads as an empty list.
std::vector<std::string> GtkWindowHost::window_labels() {
  auto labels = ask<std::vector<std::string>>([this]() -> shell::Result<std::vector<std::string>> { return order_; });
  return labels.value_or(std::vector<std::string>{});
}

shell::Result<void> GtkWindowHost::show(std::string_view label) {
  return act(label, [](PageWindow& w) -> shell::Result<void> {
    w.first_frame.show(w.window, w.view);
    return {};
  });
}

shell::Result<void> GtkWindowHost::hide(std::string_view label) {
  return act(label, [](PageWindow& w) -> shell::Result<void> {
    gtk_widget_hide(GTK_WIDGET(w.window));
    w.first_frame.release();
    return {};
  });
}

// Works in logical pixels throughout, so no scale is applied. A width of 800 in a work area 1920
// wide from x 0 gives x 560; a window 2000 wide gives -40 and overhangs both sides equally.
shell::Result<void> GtkWindowHost::center(std::string_view label) {
  return act(label, [](PageWindow& w) -> shell::Result<void> {
    GdkMonitor* monitor = monitor_of(w.window);
    if (monitor == nullptr) return std::unexpected(std::string("no monitor to centre the window on"));
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(w.window, &width, &height);
    gtk_window_move(w.window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return {};
  });
}

// Presenting also shows a hidden window and restores a minimized one, so this does more than move
// the focus.
shell::Result<void> GtkWindowHost::focus(std::string_view label) {
  return act(label, [](PageWindow& w) -> shell::Result<void> {
    const guint32 time = gtk_get_current_event_time();
    gtk_window_present_with_time(w.window, time != 0 ? time : GDK_CURRENT_TIME);
    return {};
  });
}

shell::Result<void> GtkWindowHost::unminimize(std::string_view label) {
  return act(label, [](PageWindow& w) -> shell::Result<void> {
    gtk_window_deiconify(w.window);
    return {};
  });
}

shell::Result<void> GtkWindowHost::set_focusable(std::string_view label, bool focusable) {
  return act(label, [focusable](PageWindow& w) -> shell::Result<void> {
    gtk_window_set_accept_focus(w.window, focusable);
    // Keeps the record in step with the window, whose setting may now differ from the one it was
    // built with.
    w.options.focusable = focusable;
    return {};
  });
}

shell::Result<void> GtkWindowHost::set_fullscreen(std::string_view label, bool fullscreen) {
  return act(label, [fullscreen](PageWindow& w) -> shell::Result<void> {
    if (!fullscreen) {
      gtk_window_unfullscreen(w.window);
      return {};
    }
    fullscreen_where_placed(w.window);
    return {};
  });
}

shell::Result<void> GtkWindowHost::set_position(std::string_view label, shell::PhysicalPosition position) {
  return act(label, [position](PageWindow& w) -> shell::Result<void> {
    const int scale = scale_of(w.window);
    gtk_window_move(w.window, logical(position.x, scale), logical(position.y, scale));
    return {};
  });
}

shell::Result<void> GtkWindowHost::set_size(std::string_view label, shell::PhysicalSize size) {
  return act(label, [size](PageWindow& w) -> shell::Result<void> {
    if (size.width <= 0 || size.height <= 0) return std::unexpected(std::string("a window size must be positive"));
    const int scale = scale_of(w.window);
    // A fixed-size window follows its content's size request, set in `build_on_main`. The request
    // has to change too, or the resize below would have no effect.
    if (!gtk_window_get_resizable(w.window)) {
      gtk_widget_set_size_request(GTK_WIDGET(w.view), logical(size.width, scale), logical(size.height, scale));
    }
    gtk_window_resize(w.window, logical(size.width, scale), logical(size.height, scale));
    return {};
  });
}

// With a content of 800x600, a frame of 802x630 and scale 2, the answer is 1604x1260. While the
// window is unmapped the frame is left out and the answer is 1600x1200.
shell::Result<shell::PhysicalSize> GtkWindowHost::outer_size(std::string_view label) {
  return ask<shell::PhysicalSize>([this, owned = std::string(label)]() -> shell::Result<shell::PhysicalSize> {
    PageWindow* w = find(owned);
    if (w == nullptr) return std::unexpected(shell::window_not_found_text(owned));
    const int scale = scale_of(w->window);
    int width = 0;
    int height = 0;
    gtk_window_get_size(w->window, &width, &height);
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w->window));
    if (gdk_window != nullptr && gtk_widget_get_mapped(GTK_WIDGET(w->window))) {
      // Just after a show the server may not have sized the window or its
      // frame yet (1x1); the outer size is never smaller than the window's own.
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk_window, &frame);
      width = std::max(width, frame.width);
      height = std::max(height, frame.height);
    }
    return shell::PhysicalSize{width * scale, height * scale};
  });
}

// Reads GTK's visible flag, so a minimized or fully covered window still counts as visible.
shell::Result<bool> GtkWindowHost::is_visible(std::string_view label) {
  return ask<bool>([this, owned = std::string(label)]() -> shell::Result<bool> {
    PageWindow* w = find(owned);
    if (w == nullptr) return std::unexpected(shell::window_not_found_text(owned));
    return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w->window)));
  });
}

shell::Result<std::vector<shell::Monitor>> GtkWindowHost::monitors() {
  return ask<std::vector<shell::Monitor>>([]() -> shell::Result<std::vector<shell::Monitor>> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::unexpected(std::string("no display"));
    const int count = gdk_display_get_n_monitors(display);
    std::vector<shell::Monitor> list;
    // A negative count cast to size_t would ask for an enormous reservation.
    list.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
      list.push_back(monitor_record(gdk_display_get_monitor(display, i)));
    }
    return list;
  });
}

// Having no primary monitor is a success holding an empty optional; only a missing display is an
// error.
shell::Result<std::optional<shell::Monitor>> GtkWindowHost::primary_monitor() {
  return ask<std::optional<shell::Monitor>>([]() -> shell::Result<std::optional<shell::Monitor>> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::unexpected(std::string("no display"));
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (primary == nullptr) return std::optional<shell::Monitor>{};
    return std::optional<shell::Monitor>{monitor_record(primary)};
  });
}

shell::Result<shell::PhysicalPosition> GtkWindowHost::cursor_position() {
  return ask<shell::PhysicalPosition>([]() -> shell::Result<shell::PhysicalPosition> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::unexpected(std::string("no display"));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer == nullptr) return std::unexpected(std::string("no pointer device"));
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    // GDK gives the pointer in logical pixels, so the scale comes from the monitor under it: 700,
    // 400 at scale 2 becomes 1400, 800. With no monitor there the values pass unchanged.
    const int scale = monitor != nullptr ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
    return shell::PhysicalPosition{x * scale, y * scale};
  });
}

}  // namespace zembo::platform
