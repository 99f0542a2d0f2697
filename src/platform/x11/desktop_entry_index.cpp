/*
 * Builds a table from executable file name to product name, first from shown entries and then from
 * hidden ones, and answers lookups by the last component of a path.
 */
#include "src/platform/x11/desktop_entry_index.h"

#include <set>

namespace zembo::platform::x11 {
namespace {

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

using NameTable = std::unordered_map<std::string, std::optional<std::string>>;

NameTable names_of(const std::vector<DesktopEntry>& entries, bool no_display) {
  NameTable table;
  for (const DesktopEntry& entry : entries) {
    if (entry.no_display != no_display) continue;
    std::set<std::string_view> keys;
    for (const std::string& executable : entry.executables) {
      if (!file_name(executable).empty()) keys.insert(file_name(executable));
    }
    for (const std::string_view key : keys) {
      const auto [slot, inserted] = table.try_emplace(std::string(key), entry.name);
      // Once emptied, a slot stays empty: "Writer" then "Calc" for one launcher clears it, and a
      // third name differs from none and clears it again.
      if (!inserted && slot->second != entry.name) slot->second.reset();
    }
  }
  return table;
}

}  // namespace

DesktopEntryIndex::DesktopEntryIndex(const std::vector<DesktopEntry>& entries) : names_(names_of(entries, false)) {
  // `merge` skips keys already present, so a hidden entry cannot fill a name that shown entries
  // left empty.
  names_.merge(names_of(entries, true));
}

std::optional<std::string> DesktopEntryIndex::name_for(std::string_view image_path) const {
  const auto found = names_.find(std::string(file_name(image_path)));
  if (found == names_.end()) return std::nullopt;
  return found->second;
}

}  // namespace zembo::platform::x11
