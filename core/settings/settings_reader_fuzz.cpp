// Feeds arbitrary bytes to the settings text reader. Whatever it accepts must
// survive a write and a second read unchanged; nothing may crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto settings = zembo::Settings::from_json_text(text);
  if (!settings) return 0;
  (void)settings->validate();
  (void)zembo::Settings::migrate(*settings);
  for (const std::string& written : {settings->to_pretty_text(), settings->to_compact_text()}) {
    const auto again = zembo::Settings::from_json_text(written);
    if (!again || !(*again == *settings)) std::abort();
  }
  return 0;
}
