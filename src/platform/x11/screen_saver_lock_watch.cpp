#include "src/platform/x11/screen_saver_lock_watch.h"

#include <gio/gio.h>

#include <system_error>

namespace zembo::platform::x11 {
namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

// What the watch thread keeps about the present owner of the service.
struct BusFollower {
  ScreenSaverLockWatch* watch;
  guint signal_subscription = 0;
  GCancellable* pending = nullptr;

  void forget_owner(GDBusConnection* bus) {
    if (signal_subscription != 0) g_dbus_connection_signal_unsubscribe(bus, signal_subscription);
    signal_subscription = 0;
    if (pending != nullptr) {
      g_cancellable_cancel(pending);
      g_object_unref(pending);
      pending = nullptr;
    }
  }
};

void on_active_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean active = FALSE;
  g_variant_get(parameters, "(b)", &active);
  static_cast<BusFollower*>(data)->watch->set_locked(active != FALSE);
}

// A failed answer leaves the state as it was; a cancelled one belongs to an
// owner that has gone and must not touch the follower.
void on_get_active(GObject* bus, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply == nullptr) {
    g_error_free(error);
    return;
  }
  gboolean active = FALSE;
  g_variant_get(reply, "(b)", &active);
  g_variant_unref(reply);
  static_cast<BusFollower*>(data)->watch->set_locked(active != FALSE);
}

void on_service_appeared(GDBusConnection* bus, const gchar*, const gchar* owner, gpointer data) {
  auto* follower = static_cast<BusFollower*>(data);
  follower->forget_owner(bus);
  // Subscribed before asking, so no change between the answer and the first
  // signal is lost: the bus keeps one sender's messages in order.
  follower->signal_subscription =
      g_dbus_connection_signal_subscribe(bus, owner, kInterface, "ActiveChanged", nullptr, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_active_changed, follower, nullptr);
  follower->pending = g_cancellable_new();
  g_dbus_connection_call(bus, owner, kPath, kInterface, "GetActive", nullptr, G_VARIANT_TYPE("(b)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, follower->pending, on_get_active, follower);
}

void on_service_vanished(GDBusConnection* bus, const gchar*, gpointer data) {
  auto* follower = static_cast<BusFollower*>(data);
  if (bus != nullptr) follower->forget_owner(bus);
  follower->watch->set_locked(false);
}

}  // namespace

ScreenSaverLockWatch::ScreenSaverLockWatch()
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {}

std::expected<std::unique_ptr<ScreenSaverLockWatch>, std::string> ScreenSaverLockWatch::start() {
  std::unique_ptr<ScreenSaverLockWatch> watch(new ScreenSaverLockWatch());
  try {
    watch->thread_ = std::thread([raw = watch.get()] { raw->follow_the_bus(); });
  } catch (const std::system_error& failure) {
    return std::unexpected("unable to start the screen lock watch: " + failure.code().message());
  }
  return watch;
}

ScreenSaverLockWatch::~ScreenSaverLockWatch() {
  if (thread_.joinable()) {
    // Quitting from inside the loop, so a loop that has not started yet
    // still sees the request.
    g_main_context_invoke(
        context_,
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
  }
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void ScreenSaverLockWatch::follow_the_bus() {
  g_main_context_push_thread_default(context_);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  BusFollower follower{.watch = this};
  guint name_watch = 0;
  if (bus != nullptr) {
    name_watch = g_bus_watch_name_on_connection(bus, kService, G_BUS_NAME_WATCHER_FLAGS_NONE, on_service_appeared,
                                                on_service_vanished, &follower, nullptr);
  }
  g_main_loop_run(loop_);
  if (bus != nullptr) {
    g_bus_unwatch_name(name_watch);
    follower.forget_owner(bus);
    g_object_unref(bus);
  }
  g_main_context_pop_thread_default(context_);
}

}  // namespace zembo::platform::x11
