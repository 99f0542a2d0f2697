#include "src/platform/gtk/tray_icon.h"

#include <optional>

#include "src/platform/gtk/gtk_app.h"

// GtkStatusIcon is deprecated in GTK 3 but is still the one tray that works
// with the XEmbed system trays of X11 desktops without another library.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace zembo::platform {
namespace {

// Only the three buttons the icon's events know; the side buttons (8, 9)
// and any other a mouse reports are not clicks of the icon.
std::optional<shell::MouseButton> button_of(guint button) {
  switch (button) {
    case GDK_BUTTON_PRIMARY: return shell::MouseButton::left;
    case GDK_BUTTON_MIDDLE: return shell::MouseButton::middle;
    case GDK_BUTTON_SECONDARY: return shell::MouseButton::right;
    default: return std::nullopt;
  }
}

// A status icon's tray window is named (WM_CLASS) after the program when GTK
// builds it, as the icon is made. gtk_status_icon_set_name() on an icon made
// already builds that window a second time, and GTK still counts the first
// window's resize as unanswered: the new window's first answered resize then
// lets its drawing go once more than it was held, a GDK critical. So the
// window is named from the start, with the program name set to the icon's
// name while the icon is made.
GtkStatusIcon* status_icon_named(const std::string& name, GdkPixbuf* image) {
  const std::string program = g_get_prgname() != nullptr ? g_get_prgname() : "";
  g_set_prgname(name.c_str());
  GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(image);
  g_set_prgname(program.empty() ? nullptr : program.c_str());
  return icon;
}

}  // namespace

shell::Result<std::unique_ptr<TrayIcon>> TrayIcon::build(GtkApp& app, shell::TrayIconOptions options) {
  if (options.icon.width <= 0 || options.icon.height <= 0 ||
      options.icon.rgba.size() !=
          static_cast<std::size_t>(options.icon.width) * static_cast<std::size_t>(options.icon.height) * 4) {
    return std::unexpected(std::string("app icon missing"));
  }
  std::unique_ptr<TrayIcon> tray(new TrayIcon(app, std::move(options)));
  GBytes* pixels = g_bytes_new(tray->options_.icon.rgba.data(), tray->options_.icon.rgba.size());
  GdkPixbuf* image = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, tray->options_.icon.width,
                                               tray->options_.icon.height, tray->options_.icon.width * 4);
  g_bytes_unref(pixels);
  tray->icon_ = status_icon_named(tray->options_.id, image);
  g_object_unref(image);
  if (tray->icon_ == nullptr) return std::unexpected(std::string("unable to create the tray icon"));
  gtk_status_icon_set_title(tray->icon_, std::string(app.context().config.product_name).c_str());
  gtk_status_icon_set_tooltip_text(tray->icon_, tray->options_.tooltip.c_str());
  tray->menu_ = tray->build_menu(tray->options_.menu);
  g_object_ref_sink(tray->menu_);
  g_signal_connect(tray->icon_, "button-press-event", G_CALLBACK(on_button_press), tray.get());
  g_signal_connect(tray->icon_, "button-release-event", G_CALLBACK(on_button_release), tray.get());
  g_signal_connect(tray->icon_, "popup-menu", G_CALLBACK(on_popup_menu), tray.get());
  gtk_status_icon_set_visible(tray->icon_, TRUE);
  return tray;
}

TrayIcon::~TrayIcon() {
  if (icon_ != nullptr) {
    gtk_status_icon_set_visible(icon_, FALSE);
    g_object_unref(icon_);
  }
  if (menu_ != nullptr) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

GtkWidget* TrayIcon::build_menu(const std::vector<shell::TrayMenuEntry>& entries) {
  GtkWidget* menu = gtk_menu_new();
  for (const shell::TrayMenuEntry& entry : entries) {
    GtkWidget* item = nullptr;
    if (entry.separator) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(entry.text.c_str());
      if (!entry.submenu.empty()) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(entry.submenu));
      } else {
        g_object_set_data_full(G_OBJECT(item), "zembo-item-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), this);
      }
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_widget_show(item);
  }
  return menu;
}

void TrayIcon::set_tooltip(const std::string& text) {
  options_.tooltip = text;
  gtk_status_icon_set_tooltip_text(icon_, text.c_str());
}

void TrayIcon::popup_menu() { gtk_menu_popup_at_pointer(GTK_MENU(menu_), nullptr); }

gboolean TrayIcon::on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* tray = static_cast<TrayIcon*>(data);
  const auto button = button_of(event->button);
  if (tray->options_.on_icon_event && button) {
    const auto kind =
        event->type == GDK_2BUTTON_PRESS ? shell::TrayEventKind::double_click : shell::TrayEventKind::click;
    tray->options_.on_icon_event(tray->app_, {kind, *button, shell::ButtonState::down});
  }
  return FALSE;
}

gboolean TrayIcon::on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* tray = static_cast<TrayIcon*>(data);
  const auto button = button_of(event->button);
  if (tray->options_.on_icon_event && button) {
    tray->options_.on_icon_event(tray->app_, {shell::TrayEventKind::click, *button, shell::ButtonState::up});
  }
  if (event->button == 1 && tray->options_.menu_on_left_click) tray->popup_menu();
  return FALSE;
}

void TrayIcon::on_popup_menu(GtkStatusIcon*, guint, guint, gpointer data) {
  static_cast<TrayIcon*>(data)->popup_menu();
}

void TrayIcon::on_item_activate(GtkMenuItem* item, gpointer data) {
  auto* tray = static_cast<TrayIcon*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "zembo-item-id"));
  if (tray->options_.on_menu_event && id != nullptr) tray->options_.on_menu_event(tray->app_, id);
}

}  // namespace zembo::platform

G_GNUC_END_IGNORE_DEPRECATIONS
