/*
 * Answers the desktop portal's colour-scheme setting from one stored number. Calls reach answer()
 * on the bus thread while set_color_scheme() runs on the test's, so the mutex guards that number;
 * start() writes it without the lock because the bus thread does not exist yet.
 */
#include "src/platform/gtk/testing/stand_in_desktop_portal.h"

#include <string>

namespace zembo::platform::testing {
namespace {

constexpr const char* settings_interface = "org.freedesktop.portal.Settings";

// GDBus checks calls against this XML before the handler sees them, so a method needs an entry
// here as well as a case in answer().
constexpr const char* introspection = R"xml(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>)xml";

}  // namespace

bool StandInDesktopPortal::start(std::uint32_t color_scheme) {
  color_scheme_ = color_scheme;
  return bus_.start("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", introspection,
                    [this](const std::string& method, GVariant* parameters) { return answer(method, parameters); });
}

GVariant* StandInDesktopPortal::answer(const std::string& method, GVariant* parameters) {
  if (method != "Read" && method != "ReadOne") return nullptr;
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  g_variant_get(parameters, "(&s&s)", &space, &key);
  if (std::string(space) != "org.freedesktop.appearance" || std::string(key) != "color-scheme") {
    return nullptr;
  }
  std::uint32_t value = 0;
  {
    std::lock_guard lock(mutex_);
    value = color_scheme_;
  }
  GVariant* scheme = g_variant_new_uint32(value);
  // Read, kept for older callers, answers the value wrapped once more.
  if (method == "Read") scheme = g_variant_new_variant(scheme);
  // With a value of 1, ReadOne answers a variant holding 1, and Read a variant holding a variant
  // holding 1.
  return g_variant_new("(v)", scheme);
}

// Stores before it signals, so a listener that reads back at once gets the new value; the lock is
// let go first, as emit() blocks until the signal is flushed.
void StandInDesktopPortal::set_color_scheme(std::uint32_t color_scheme) {
  {
    std::lock_guard lock(mutex_);
    color_scheme_ = color_scheme;
  }
  bus_.emit(settings_interface, "SettingChanged",
            g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(color_scheme)));
}

}  // namespace zembo::platform::testing
