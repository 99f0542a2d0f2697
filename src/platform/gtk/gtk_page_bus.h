#pragma once

#include <string>
#include <utility>
#include <vector>

#include "src/shell/page_bus.h"

namespace zembo::platform {

class GtkApp;

// Delivers events to every view that listens to them. The events sent while
// the main thread is busy with one piece of work (a command's batch, a
// break's events with the state after them) are gathered and reach each
// listening page in one call of its bridge, in the order they were sent. The
// names and payloads are the call's arguments: data for the page, never part
// of the script text.
class GtkPageBus final : public shell::PageBus {
 public:
  explicit GtkPageBus(GtkApp& app) : app_(app) {}
  shell::Result<void> emit(std::string_view event, std::string payload_json) override;

  // Main thread. Delivers what has been gathered now; a command's answer
  // calls this first, so a page sees the events of its command before the
  // answer, as it did when every event went out at once.
  void flush();

 private:
  using Event = std::pair<std::string, std::string>;
  void gather(std::string event, std::string payload_json);

  GtkApp& app_;
  std::vector<Event> gathered_;  // main thread only
  bool flush_posted_ = false;
};

}  // namespace zembo::platform
