// Feeds arbitrary JSON values to the settings value reader, the path page
// arguments take. Whatever it accepts must come back unchanged through its
// own JSON value; nothing may crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/json_value.h"
#include "core/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zembo::json::JsonValue value = zembo::json::JsonValue::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  const auto settings = zembo::Settings::from_json_value(value);
  if (!settings) return 0;
  (void)settings->validate();
  (void)zembo::Settings::migrate(*settings);
  const auto again = zembo::Settings::from_json_value(settings->to_json_value());
  if (!again || !(*again == *settings)) std::abort();
  return 0;
}
