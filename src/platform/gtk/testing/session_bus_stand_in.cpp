/*
 * Runs a D-Bus service on a connection of its own, served by a thread with its own GLib context.
 * start() hands the set-up to that thread and waits for one string from it, empty for success or
 * else the reason; the thread then stays in its loop, where on_method_call passes incoming calls
 * to the handler given to start(). stop() ends the thread before it releases what the thread used,
 * and emit() sends signals over the same connection from the caller's thread.
 */
#include "src/platform/gtk/testing/session_bus_stand_in.h"

#include <future>

namespace zembo::platform::testing {

bool SessionBusStandIn::start(std::string bus_name, std::string object_path, const std::string& introspection_xml,
                              MethodHandler handler) {
  bus_name_ = std::move(bus_name);
  object_path_ = std::move(object_path);
  handler_ = std::move(handler);
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  std::promise<std::string> started;
  auto outcome = started.get_future();
  thread_ = std::thread([this, &started, introspection_xml] {
    // GDBus delivers method calls to the context that was thread-default when the object was
    // registered, so without this they would wait for the main loop.
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address != nullptr) {
      // A connection of its own, so its calls are served on this thread.
      connection_ = g_dbus_connection_new_for_address_sync(address,
                                                           static_cast<GDBusConnectionFlags>(
                                                               G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                           nullptr, nullptr, &error);
      g_free(address);
    }
    GDBusNodeInfo* node = nullptr;
    if (connection_ != nullptr) node = g_dbus_node_info_new_for_xml(introspection_xml.c_str(), &error);
    if (node != nullptr) {
      static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
      for (GDBusInterfaceInfo** interface = node->interfaces; *interface != nullptr; ++interface) {
        g_dbus_connection_register_object(connection_, object_path_.c_str(), *interface, &vtable, this, nullptr,
                                          &error);
        if (error != nullptr) break;
      }
      g_dbus_node_info_unref(node);
    }
    // The object is registered before the name is asked for, so a caller that sees the name appear
    // finds the object behind it.
    if (error == nullptr) {
      GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "RequestName",
                                                    g_variant_new("(su)", bus_name_.c_str(), 4u /* do not queue */),
                                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
      if (reply != nullptr) {
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        // 1 means this connection now owns the name; as it does not queue, a name held by another
        // answers 3.
        if (answer != 1) {
          started.set_value(bus_name_ + " is already owned on this bus");
          g_main_context_pop_thread_default(context_);
          return;
        }
      }
    }
    if (error != nullptr) {
      started.set_value(error->message);
      g_error_free(error);
      g_main_context_pop_thread_default(context_);
      return;
    }
    started.set_value("");
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  error_ = outcome.get();
  if (!error_.empty()) {
    thread_.join();
    return false;
  }
  return true;
}

// Can follow a failed start() or an earlier stop(), since each part is checked first.
void SessionBusStandIn::stop() {
  if (thread_.joinable()) {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  if (connection_ != nullptr) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    connection_ = nullptr;
  }
  if (loop_ != nullptr) g_main_loop_unref(loop_);
  if (context_ != nullptr) g_main_context_unref(context_);
  loop_ = nullptr;
  context_ = nullptr;
}

void SessionBusStandIn::emit(const std::string& interface_name, const std::string& signal_name, GVariant* parameters) {
  g_dbus_connection_emit_signal(connection_, nullptr, object_path_.c_str(), interface_name.c_str(), signal_name.c_str(),
                                parameters, nullptr);
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

void SessionBusStandIn::on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method_name,
                                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<SessionBusStandIn*>(data);
  GVariant* reply = self->handler_(method_name, parameters);
  if (reply == nullptr) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               "not served by this stand-in");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, reply);
}

}  // namespace zembo::platform::testing
