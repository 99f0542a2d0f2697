/*
 * Holds a status icon together with its menu, options and app, and is made only through `build`,
 * which can answer an error, since the private constructor just stores its arguments and leaves
 * both GTK pointers null.
 */
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "src/shell/result.h"
#include "src/shell/tray.h"

namespace zembo::platform {

class GtkApp;

// A notification-area icon with its tooltip and right-click menu.
class TrayIcon {
 public:
  static shell::Result<std::unique_ptr<TrayIcon>> build(GtkApp& app, shell::TrayIconOptions options);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  const std::string& id() const { return options_.id; }
  void set_tooltip(const std::string& text);
  // The menu a right click opens, as GTK holds it.
  GtkMenu* menu() const { return GTK_MENU(menu_); }

 private:
  TrayIcon(GtkApp& app, shell::TrayIconOptions options) : app_(app), options_(std::move(options)) {}
  GtkWidget* build_menu(const std::vector<shell::TrayMenuEntry>& entries);
  void popup_menu();

  // Static, since GTK calls handlers as plain C functions without an object; whatever they need
  // comes through `data`.
  static gboolean on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer data);
  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer data);
  static void on_popup_menu(GtkStatusIcon*, guint button, guint time, gpointer data);
  static void on_item_activate(GtkMenuItem* item, gpointer data);

  // A reference, so the app has to outlive the icon.
  GtkApp& app_;
  shell::TrayIconOptions options_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace zembo::platform
