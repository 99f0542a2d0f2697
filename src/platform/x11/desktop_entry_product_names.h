#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "src/platform/x11/desktop_entry_index.h"
#include "src/probes/process_info.h"

namespace zembo::platform::x11 {

// Product names from the installed desktop entries. The entries are read
// once, at the first question, never again on a change of application.
class DesktopEntryProductNames final : public ProductNames {
 public:
  using Loader = std::function<std::vector<DesktopEntry>()>;

  explicit DesktopEntryProductNames(Loader load);

  std::optional<std::string> product_name(std::string_view image_path) override;

 private:
  Loader load_;
  std::once_flag indexed_;
  std::optional<DesktopEntryIndex> index_;
};

}  // namespace zembo::platform::x11
