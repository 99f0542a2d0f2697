/*
 * Records Notify calls on the bus thread and lets the test's thread wait for them, copy them out
 * and send back the signals a user's click or dismissal would cause. answer() sorts incoming calls
 * by method; a Notify is unpacked without the lock, then numbered and stored under it, and waiters
 * are woken. The id in a recorded notice is what invoke_action() and close() take, and neither
 * checks it.
 */
#include "src/platform/gtk/testing/stand_in_notification_service.h"

namespace zembo::platform::testing {
namespace {

constexpr const char* interface_name = "org.freedesktop.Notifications";

// GDBus turns away calls whose arguments do not fit these types, which is why answer() unpacks
// them unchecked.
constexpr const char* introspection = R"xml(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)xml";

}  // namespace

bool StandInNotificationService::start() {
  return bus_.start("org.freedesktop.Notifications", "/org/freedesktop/Notifications", introspection,
                    [this](const std::string& method, GVariant* parameters) { return answer(method, parameters); });
}

GVariant* StandInNotificationService::answer(const std::string& method, GVariant* parameters) {
  if (method == "GetCapabilities") {
    const gchar* capabilities[] = {"actions", "body", nullptr};
    return g_variant_new("(^as)", capabilities);
  }
  if (method == "GetServerInformation") return g_variant_new("(ssss)", "zembo-test", "zembo", "1", "1.2");
  if (method == "CloseNotification") {
    std::uint32_t id = 0;
    g_variant_get(parameters, "(u)", &id);
    // Reason 3 stands for closed by a CloseNotification call; the signal goes out before the
    // reply.
    close(id, 3);
    return g_variant_new("()");
  }
  if (method != "Notify") return nullptr;

  RecordedNotice notice;
  const gchar* app_name = nullptr;
  guint32 replaces = 0;
  const gchar* icon = nullptr;
  const gchar* summary = nullptr;
  const gchar* body = nullptr;
  GVariantIter* actions = nullptr;
  GVariantIter* hints = nullptr;
  gint32 timeout = 0;
  // The & strings point into `parameters` and are copied below; the two iterators are owned and
  // must be freed.
  g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, &replaces, &icon, &summary, &body, &actions, &hints,
                &timeout);
  notice.app_name = app_name;
  notice.summary = summary;
  notice.body = body;
  const gchar* action = nullptr;
  while (g_variant_iter_next(actions, "&s", &action)) notice.actions.emplace_back(action);
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // Each turn hands over a reference to value, released below. Hints that are not strings, such as
  // a byte urgency, are skipped.
  while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
      notice.text_hints[key] = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
  }
  g_variant_iter_free(actions);
  g_variant_iter_free(hints);
  {
    std::lock_guard lock(mutex_);
    // A replacement keeps the id it names and is appended, not written over: after notices 1 and
    // 2, one replacing 1 answers 1, leaves next_id_ at 3, and notices() holds three.
    notice.id = replaces != 0 ? replaces : next_id_++;
    notices_.push_back(notice);
  }
  arrived_.notify_all();
  return g_variant_new("(u)", notice.id);
}

std::vector<RecordedNotice> StandInNotificationService::notices() {
  std::lock_guard lock(mutex_);
  return notices_;
}

// Counts everything recorded so far, replacements too, so to await one more, ask for the present
// size plus one.
bool StandInNotificationService::wait_for_notices(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] { return notices_.size() >= count; });
}

void StandInNotificationService::invoke_action(std::uint32_t id, const std::string& key) {
  bus_.emit(interface_name, "ActionInvoked", g_variant_new("(us)", id, key.c_str()));
}

void StandInNotificationService::close(std::uint32_t id, std::uint32_t reason) {
  bus_.emit(interface_name, "NotificationClosed", g_variant_new("(uu)", id, reason));
}

}  // namespace zembo::platform::testing
