#include "src/platform/x11/screen_saver_lock_watch.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "src/shell/testing/failing_thread_creation.h"

namespace zembo::platform::x11 {
namespace {

using namespace std::chrono_literals;

constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.ScreenSaver'>"
    "<method name='GetActive'><arg type='b' direction='out'/></method>"
    "<signal name='ActiveChanged'><arg type='b'/></signal>"
    "</interface></node>";

// Runs the test thread's own main context while waiting, so that the fake
// service answers its calls.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A connection of its own to the private bus, like another program's.
GDBusConnection* connect_to_bus() {
  const gchar* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  return g_dbus_connection_new_for_address_sync(address,
                                                static_cast<GDBusConnectionFlags>(
                                                    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                nullptr, nullptr, nullptr);
}

void emit_active_changed(GDBusConnection* connection, bool active) {
  g_dbus_connection_emit_signal(connection, nullptr, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                                "ActiveChanged", g_variant_new("(b)", active), nullptr);
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

// The screen saver service as a desktop would run it, answering GetActive
// from `active`.
class FakeScreenSaver {
 public:
  explicit FakeScreenSaver(bool active) : active_(active), connection_(connect_to_bus()) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable{
        .method_call =
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
               GDBusMethodInvocation* invocation, gpointer self) {
              g_dbus_method_invocation_return_value(invocation,
                                                    g_variant_new("(b)", static_cast<FakeScreenSaver*>(self)->active_));
            },
        .get_property = nullptr,
        .set_property = nullptr,
        .padding = {}};
    registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/ScreenSaver", node->interfaces[0],
                                                      &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    call_bus("RequestName", g_variant_new("(su)", "org.freedesktop.ScreenSaver", 0u));
  }

  ~FakeScreenSaver() {
    g_dbus_connection_unregister_object(connection_, registration_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }

  void change(bool active) {
    active_ = active;
    emit_active_changed(connection_, active);
  }

  void release_name() { call_bus("ReleaseName", g_variant_new("(s)", "org.freedesktop.ScreenSaver")); }

 private:
  void call_bus(const char* method, GVariant* arguments) {
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, arguments, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
  }

  gboolean active_;
  GDBusConnection* connection_;
  guint registration_ = 0;
};

// Every test gets a session bus of its own.
class ScreenSaverLockWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
  }

  void TearDown() override {
    watch_.reset();
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  ScreenSaverLockWatch& start_watch() {
    auto started = ScreenSaverLockWatch::start();
    EXPECT_TRUE(started) << started.error();
    watch_ = std::move(*started);
    return *watch_;
  }

  GTestDBus* bus_ = nullptr;
  std::unique_ptr<ScreenSaverLockWatch> watch_;
};

TEST_F(ScreenSaverLockWatchTest, AWatchWithoutAThreadIsAnErrorNotAnAbort) {
  shell::testing::FailingThreadCreation no_threads;
  const auto started = ScreenSaverLockWatch::start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "unable to start the screen lock watch: Resource temporarily unavailable");
}

TEST_F(ScreenSaverLockWatchTest, FollowsTheServiceFromItsFirstAnswerThroughItsSignals) {
  std::optional<FakeScreenSaver> saver(std::in_place, true);
  ScreenSaverLockWatch& watch = start_watch();
  ASSERT_TRUE(wait_until([&] { return watch.is_locked(); })) << "GetActive answered true";

  saver->change(false);
  ASSERT_TRUE(wait_until([&] { return !watch.is_locked(); }));
  saver->change(true);
  ASSERT_TRUE(wait_until([&] { return watch.is_locked(); }));

  // The service goes away while locked: nobody can say any more, so unlocked.
  saver.reset();
  EXPECT_TRUE(wait_until([&] { return !watch.is_locked(); }));
}

TEST_F(ScreenSaverLockWatchTest, CountsAsUnlockedWithoutTheServiceAndPicksItUpLater) {
  ScreenSaverLockWatch& watch = start_watch();
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(watch.is_locked());

  FakeScreenSaver saver(true);
  EXPECT_TRUE(wait_until([&] { return watch.is_locked(); }));
  saver.release_name();
  EXPECT_TRUE(wait_until([&] { return !watch.is_locked(); }));
}

TEST_F(ScreenSaverLockWatchTest, IgnoresTheSignalOfAProgramThatIsNotTheService) {
  FakeScreenSaver saver(true);
  ScreenSaverLockWatch& watch = start_watch();
  ASSERT_TRUE(wait_until([&] { return watch.is_locked(); }));
  saver.change(false);
  ASSERT_TRUE(wait_until([&] { return !watch.is_locked(); })) << "the watch follows the service's signals";

  GDBusConnection* impostor = connect_to_bus();
  emit_active_changed(impostor, true);
  EXPECT_FALSE(wait_until([&] { return watch.is_locked(); }, 500ms));
  g_dbus_connection_close_sync(impostor, nullptr, nullptr);
  g_object_unref(impostor);
}

}  // namespace
}  // namespace zembo::platform::x11
