// Desktop entry files belong to other packages, so their text is outside
// input. Whatever entry comes out of one must index without crashing and
// name its own executables.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "src/platform/x11/desktop_entry_index.h"
#include "src/platform/x11/installed_desktop_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zembo::platform::x11;
  const auto entry = parse_desktop_entry(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!entry) return 0;
  const DesktopEntryIndex index(std::vector<DesktopEntry>{*entry});
  for (const std::string& executable : entry->executables) {
    if (executable.empty() || executable.back() == '/') continue;
    if (index.name_for(executable) != entry->name) std::abort();
  }
  return 0;
}
