/*
 * Works out whether the desktop wants dark mode and keeps GTK's dark-theme setting in step with
 * it. Three sources feed one shared record: the desktop portal over D-Bus, GNOME's settings and
 * the GTK theme name. Each change callback updates its own field and then calls apply(), which
 * decides again from the whole record. GNOME and the theme are read at once, while the portal is
 * read only after its name appears on the bus, so the first decision may be corrected a little
 * later.
 */
#include "src/platform/gtk/desktop_color_scheme.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>

namespace zembo::platform {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* portal_settings = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
constexpr const char* gnome_interface_schema = "org.gnome.desktop.interface";

// Ignores capitals on the theme's side only, since the suffix is already lower case. For
// "Arc-Dark", 8 characters less 5 starts the comparison at "-Dark", which matches.
bool ends_with_dark(std::string_view name) {
  constexpr std::string_view suffix = "-dark";
  // A shorter name would put the start of the comparison before the beginning of the string.
  if (name.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The portal's older Read answer wraps the value in one more variant.
std::optional<std::uint32_t> portal_scheme_value(GVariant* value) {
  // Takes a reference of its own, so the loop can release each layer as it unwraps it without
  // touching the caller's.
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  std::optional<std::uint32_t> scheme;
  // Any other type leaves the result empty, which counts as no answer from the portal.
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(inner);
  g_variant_unref(inner);
  return scheme;
}

std::string current_theme_name() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return {};
  gchar* name = nullptr;
  // The property is handed out as a new copy, which has to be freed here.
  g_object_get(settings, "gtk-theme-name", &name, nullptr);
  std::string text = name != nullptr ? name : "";
  g_free(name);
  return text;
}

}  // namespace

// An empty source equals none of these values and falls through, as do unknown ones. With portal
// 0, GNOME "default" and theme "Arc-Dark", the first four tests fail and the theme name gives
// true.
bool prefers_dark(const ColorSchemeSources& sources) {
  if (sources.portal == 1u) return true;
  if (sources.portal == 2u) return false;
  if (sources.gnome == "prefer-dark") return true;
  if (sources.gnome == "prefer-light") return false;
  return ends_with_dark(sources.gtk_theme_name);
}

// The callbacks keep the object's bare address, so it lives on the heap and is never copied. The
// synchronous sources are filled before apply(), so the scheme is already set when this returns,
// whatever the portal says later.
std::unique_ptr<DesktopColorScheme> DesktopColorScheme::follow() {
  std::unique_ptr<DesktopColorScheme> scheme(new DesktopColorScheme());
  scheme->sources_.gtk_theme_name = current_theme_name();
  if (GtkSettings* settings = gtk_settings_get_default(); settings != nullptr) {
    scheme->theme_handler_ =
        g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_changed), scheme.get());
  }
  scheme->watch_gnome();
  scheme->watch_portal();
  scheme->apply();
  return scheme;
}

// Undoes each registration that was made, since the callbacks would otherwise run with a dangling
// pointer; members still zero or null were never set up.
DesktopColorScheme::~DesktopColorScheme() {
  if (cancellable_ != nullptr) {
    // Cancelling does not stop on_portal_read from running: it is still called later, sees the
    // cancelled error and returns without touching this object.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (portal_watch_ != 0) g_bus_unwatch_name(portal_watch_);
  // Needs the connection, so it comes before the reference to the bus is dropped.
  if (portal_subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, portal_subscription_);
  if (bus_ != nullptr) g_object_unref(bus_);
  if (gnome_settings_ != nullptr) {
    g_signal_handlers_disconnect_by_data(gnome_settings_, this);
    g_object_unref(gnome_settings_);
  }
  if (theme_handler_ != 0) g_signal_handler_disconnect(gtk_settings_get_default(), theme_handler_);
}

void DesktopColorScheme::watch_portal() {
  // Without a session bus there is no portal; the other sources still count.
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus_ == nullptr) return;
  cancellable_ = g_cancellable_new();
  // Subscribed before any read is sent, so a change made around the time of the first read is not
  // missed. The bus filters on the namespace only; the callback checks the key.
  portal_subscription_ = g_dbus_connection_signal_subscribe(bus_, portal_name, portal_settings, "SettingChanged",
                                                            portal_path, appearance_namespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                                            on_portal_setting_changed, this, nullptr);
  // The answer comes later, so a slow portal never holds up the start.
  portal_watch_ = g_bus_watch_name_on_connection(bus_, portal_name, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
                                                 on_portal_appeared, on_portal_vanished, this, nullptr);
}

void DesktopColorScheme::watch_gnome() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return;
  // Looked up first because GSettings ends the process when asked for a schema or key that is not
  // installed. On a desktop without them the GNOME source simply stays empty.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnome_interface_schema, TRUE);
  if (schema == nullptr) return;
  if (g_settings_schema_has_key(schema, color_scheme_key)) {
    gnome_settings_ = g_settings_new_full(schema, nullptr, nullptr);
    g_signal_connect(gnome_settings_, "changed::color-scheme", G_CALLBACK(on_gnome_changed), this);
    // Read after the handler is connected: GSettings promises the changed signal only for a key
    // that has been read while a handler was in place.
    gchar* value = g_settings_get_string(gnome_settings_, color_scheme_key);
    sources_.gnome = value != nullptr ? value : "";
    g_free(value);
  }
  g_settings_schema_unref(schema);
}

void DesktopColorScheme::read_portal() {
  // The expected reply type makes an answer of another shape arrive as an error, so on_portal_read
  // can take child 0 without checking. The -1 means the default timeout.
  g_dbus_connection_call(bus_, portal_name, portal_path, portal_settings, "Read",
                         g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, on_portal_read, this);
}

void DesktopColorScheme::apply() {
  dark_ = prefers_dark(sources_);
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  gboolean current = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
  // Written only when it differs, so an event that leaves the decision unchanged sends no
  // notification through GTK.
  if (static_cast<bool>(current) != dark_) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark_ ? TRUE : FALSE, nullptr);
  }
}

// Runs again when the portal comes back after a restart, so its value is read afresh.
void DesktopColorScheme::on_portal_appeared(GDBusConnection*, const char*, const char*, gpointer data) {
  static_cast<DesktopColorScheme*>(data)->read_portal();
}

void DesktopColorScheme::on_portal_vanished(GDBusConnection*, const char*, gpointer data) {
  auto* self = static_cast<DesktopColorScheme*>(data);
  // With no portal value stored, its absence changes nothing; this also covers a portal that was
  // not there at the start.
  if (!self->sources_.portal) return;
  self->sources_.portal.reset();
  self->apply();
}

// The data pointer may be used only once a cancelled read has been ruled out.
void DesktopColorScheme::on_portal_read(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    // A cancelled read belongs to an object that is gone.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (cancelled) return;
    // A portal without the appearance setting leaves the other sources to decide.
    auto* self = static_cast<DesktopColorScheme*>(data);
    self->sources_.portal.reset();
    self->apply();
    return;
  }
  auto* self = static_cast<DesktopColorScheme*>(data);
  GVariant* value = g_variant_get_child_value(reply, 0);
  self->sources_.portal = portal_scheme_value(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  self->apply();
}

void DesktopColorScheme::on_portal_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                                   GVariant* parameters, gpointer data) {
  // Unpacking a message of another shape with the format below would be an error in GLib, so it is
  // dropped here.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // The two strings are borrowed from the parameters and must not be freed; the value is a new
  // reference, released at the end whether or not the key matched.
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  auto* self = static_cast<DesktopColorScheme*>(data);
  if (g_strcmp0(space, appearance_namespace) == 0 && g_strcmp0(key, color_scheme_key) == 0) {
    self->sources_.portal = portal_scheme_value(value);
    self->apply();
  }
  g_variant_unref(value);
}

void DesktopColorScheme::on_gnome_changed(GSettings* settings, const char*, gpointer data) {
  auto* self = static_cast<DesktopColorScheme*>(data);
  gchar* value = g_settings_get_string(settings, color_scheme_key);
  self->sources_.gnome = value != nullptr ? value : "";
  g_free(value);
  self->apply();
}

void DesktopColorScheme::on_theme_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<DesktopColorScheme*>(data);
  // The notification carries no value, so the name is read again from the settings.
  self->sources_.gtk_theme_name = current_theme_name();
  self->apply();
}

}  // namespace zembo::platform
