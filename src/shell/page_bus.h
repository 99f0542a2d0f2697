#pragma once

#include <string>
#include <string_view>

#include "src/shell/result.h"

namespace zembo::shell {

// Named events from the host to every page that listens, hidden pages
// included. Sending only posts the event and never waits.
class PageBus {
 public:
  virtual ~PageBus() = default;
  // `payload_json` is one compact JSON value; it reaches the page as data.
  virtual Result<void> emit(std::string_view event, std::string payload_json) = 0;
};

}  // namespace zembo::shell
