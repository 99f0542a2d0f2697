#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <thread>

namespace zembo::platform::testing {

// A small D-Bus service of a test's own on the session bus: it owns a
// well-known name and answers one object's methods from a thread of its own,
// so a program that calls it synchronously from its main thread (this
// process or another) still gets its answer.
class SessionBusStandIn {
 public:
  // Answers a method call: the reply's parameters (floating or owned), or
  // nullptr for an "unknown method" error.
  using MethodHandler = std::function<GVariant*(const std::string& method, GVariant* parameters)>;

  // Connects to $DBUS_SESSION_BUS_ADDRESS and takes `bus_name`; false with a
  // reason in `error()` when that is not possible.
  bool start(std::string bus_name, std::string object_path, const std::string& introspection_xml,
             MethodHandler handler);
  void stop();
  ~SessionBusStandIn() { stop(); }

  // Sends a signal from the object to every listener. Any thread.
  void emit(const std::string& interface_name, const std::string& signal_name, GVariant* parameters);

  const std::string& error() const { return error_; }

 private:
  static void on_method_call(GDBusConnection*, const char* sender, const char* object_path, const char* interface_name,
                             const char* method_name, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer data);

  std::string bus_name_;
  std::string object_path_;
  MethodHandler handler_;
  std::string error_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
};

}  // namespace zembo::platform::testing
