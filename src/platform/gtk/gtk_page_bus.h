#pragma once

#include "src/shell/page_bus.h"

namespace zembo::platform {

class GtkApp;

// Delivers an event to every view that listens to it by calling the page's
// bridge with the event name and the payload text as arguments: the payload
// is data for the page, never part of the script text.
class GtkPageBus final : public shell::PageBus {
 public:
  explicit GtkPageBus(GtkApp& app) : app_(app) {}
  shell::Result<void> emit(std::string_view event, std::string payload_json) override;

 private:
  void deliver(const std::string& event, const std::string& payload_json);
  GtkApp& app_;
};

}  // namespace zembo::platform
