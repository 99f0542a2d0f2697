#pragma once

#include <string>
#include <utility>
#include <vector>

#include "src/shell/page_bus.h"

namespace zembo::platform {

class GtkApp;

// Delivers events to every view that listens to them. The events sent while
// the main thread is busy with one piece of work (an engine pass's state and
// break tick, a command's batch) are gathered and reach each listening page
// in one delivery, in the order they were sent: a message to the page's
// web-process extension, or, without the extension, one call of the page's
// bridge. Either way names and payloads travel as data, never as part of a
// script's text.
class GtkPageBus final : public shell::PageBus {
 public:
  enum class Channel { extension_message, script_call };

  // The extension's messages when the web process is told to load it.
  explicit GtkPageBus(GtkApp& app);
  shell::Result<void> emit(std::string_view event, std::string payload_json) override;

  // Main thread. Tests take each channel in turn.
  void use_channel(Channel channel) { channel_ = channel; }

  // Main thread. Delivers what has been gathered now; a command's answer
  // calls this first, so a page sees the events of its command before the
  // answer, as it did when every event went out at once.
  void flush();

 private:
  using Event = std::pair<std::string, std::string>;
  void gather(std::string event, std::string payload_json);

  GtkApp& app_;
  Channel channel_;
  std::vector<Event> gathered_;  // main thread only
  bool flush_posted_ = false;
};

}  // namespace zembo::platform
