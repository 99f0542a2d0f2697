#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zembo::platform::x11 {

// What an installed desktop entry says about its program.
struct DesktopEntry {
  // Name= as written, not localised.
  std::string name;
  // Paths or names that start the program: the Exec program, TryExec, and
  // the file the Exec program resolves to.
  std::vector<std::string> executables;
  // NoDisplay=true: a helper entry such as a URL handler.
  bool no_display = false;
};

// Product names of installed programs by executable file name, the Linux
// counterpart of a version resource's ProductName. An executable that shown
// entries give different names (a suite started by one launcher, an
// interpreter) has no product name; hidden helper entries count only for
// executables no shown entry names.
class DesktopEntryIndex {
 public:
  explicit DesktopEntryIndex(const std::vector<DesktopEntry>& entries);

  // The name for the program whose image is `image_path`, by file name.
  std::optional<std::string> name_for(std::string_view image_path) const;

 private:
  // None marks an executable that several names claim.
  std::unordered_map<std::string, std::optional<std::string>> names_;
};

}  // namespace zembo::platform::x11
