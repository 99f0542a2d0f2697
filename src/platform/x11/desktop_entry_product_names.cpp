/*
 * Builds the index on the first question under `call_once`: simultaneous callers wait for that one
 * load, and a load that throws is tried again at the next question.
 */
#include "src/platform/x11/desktop_entry_product_names.h"

#include <utility>

namespace zembo::platform::x11 {

DesktopEntryProductNames::DesktopEntryProductNames(Loader load) : load_(std::move(load)) {}

std::optional<std::string> DesktopEntryProductNames::product_name(std::string_view image_path) {
  std::call_once(indexed_, [this] { index_.emplace(load_()); });
  return index_->name_for(image_path);
}

}  // namespace zembo::platform::x11
