#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zembo::platform {

// What the desktop says about dark mode, from each place it may say it.
struct ColorSchemeSources {
  // The desktop portal's appearance color-scheme: 0 no preference, 1 dark, 2 light.
  std::optional<std::uint32_t> portal;
  // GNOME's interface color-scheme: "default", "prefer-dark" or "prefer-light".
  std::optional<std::string> gnome;
  std::string gtk_theme_name;
};

// The first source with a preference decides: the portal, then GNOME, then a
// theme whose name ends in "-dark".
bool prefers_dark(const ColorSchemeSources& sources);

// Follows the desktop's colour-scheme preference and hands it to GTK's
// settings, which every web view reads for its pages' prefers-color-scheme,
// so all pages follow a change at once. Main thread only.
class DesktopColorScheme {
 public:
  static std::unique_ptr<DesktopColorScheme> follow();
  ~DesktopColorScheme();
  DesktopColorScheme(const DesktopColorScheme&) = delete;
  DesktopColorScheme& operator=(const DesktopColorScheme&) = delete;

  bool dark() const { return dark_; }

 private:
  DesktopColorScheme() = default;
  void watch_portal();
  void watch_gnome();
  void read_portal();
  void apply();

  static void on_portal_appeared(GDBusConnection*, const char*, const char*, gpointer data);
  static void on_portal_vanished(GDBusConnection*, const char*, gpointer data);
  static void on_portal_read(GObject* source, GAsyncResult* result, gpointer data);
  static void on_portal_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                        GVariant* parameters, gpointer data);
  static void on_gnome_changed(GSettings*, const char*, gpointer data);
  static void on_theme_changed(GObject*, GParamSpec*, gpointer data);

  ColorSchemeSources sources_;
  bool dark_ = false;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  guint portal_watch_ = 0;
  guint portal_subscription_ = 0;
  GSettings* gnome_settings_ = nullptr;
  gulong theme_handler_ = 0;
};

}  // namespace zembo::platform
