#pragma once

#include <gio/gio.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/shell/listener_registry.h"
#include "src/shell/page_bus.h"

namespace zembo::platform {

class GtkApp;
struct PageWindow;

// Delivers events to every view that listens to them. The events sent while
// the main thread is busy with one piece of work (an engine pass's state and
// break tick, a command's batch) are gathered and reach each listening page
// in one delivery, in the order they were sent: a message to the page's
// web-process extension, or, without the extension, one call of the page's
// bridge. Either way names and payloads travel as data, never as part of a
// script's text.
//
// The extension confirms the first delivery to each page in each web
// process. Until it has, what was sent to that page by message is kept; when the extension refuses it (not
// loaded, or of another version) or does not confirm within
// `confirmation_limit`, the bus sends what it kept, and every event after
// it, as script calls for the rest of the session, and says why once.
class GtkPageBus final : public shell::PageBus {
 public:
  enum class Channel { extension_message, script_call };
  static constexpr std::chrono::milliseconds confirmation_limit{5000};

  // The extension's messages when the web process is told to load it.
  explicit GtkPageBus(GtkApp& app);
  ~GtkPageBus() override;
  GtkPageBus(const GtkPageBus&) = delete;
  GtkPageBus& operator=(const GtkPageBus&) = delete;

  shell::Result<void> emit(std::string_view event, std::string payload_json) override;

  // Main thread. The channel deliveries take now, and whether the extension
  // in the web process of the page of `view_id` has confirmed one.
  Channel channel() const { return channel_; }
  bool extension_confirmed(shell::ListenerRegistry::ViewId view_id) const;
  // Main thread. Tests take each channel in turn; the extension, taken
  // again, confirms again, and a fall back is told again.
  void use_channel(Channel channel);

  // Main thread. Delivers what has been gathered now; a command's answer
  // calls this first, so a page sees the events of its command before the
  // answer, as it did when every event went out at once.
  void flush();

  // Main thread. The web process of the page of `view_id` ended (a crash,
  // or ended from here): the extension of the one that replaces it must
  // confirm again. What the page had not confirmed went with it.
  void web_process_ended(shell::ListenerRegistry::ViewId view_id);

 private:
  using Event = std::pair<std::string, std::string>;
  // A delivery by message not yet confirmed, kept to be sent again.
  struct Unconfirmed {
    shell::ListenerRegistry::ViewId view_id = 0;
    GVariant* events = nullptr;
    std::chrono::steady_clock::time_point sent;
  };
  // Whether the extension in the page's current web process has confirmed
  // a delivery; `process` is new with each web process the page gets, so a
  // late answer from an earlier one counts for nothing.
  struct PageProcess {
    bool confirmed = false;
    unsigned process = 0;
  };
  struct ReplyContext;

  void gather(std::string event, std::string payload_json);
  PageProcess& page_process(shell::ListenerRegistry::ViewId view_id);
  void send_to_extension(const PageWindow& window, GVariant* events);
  void fall_back(std::string_view why);
  template <class Which>
  void forget_unconfirmed(Which which);
  void forget_closed_pages();
  static void on_reply(GObject* view, GAsyncResult* result, gpointer data);
  static gboolean on_confirmation_overdue(gpointer data);

  GtkApp& app_;
  Channel channel_;
  std::vector<Event> gathered_;  // main thread only, as all that follows
  bool flush_posted_ = false;
  std::map<shell::ListenerRegistry::ViewId, PageProcess> pages_;
  unsigned processes_ = 0;
  std::vector<Unconfirmed> unconfirmed_;
  guint overdue_source_ = 0;
  GCancellable* cancellable_ = nullptr;  // ends the answers still to come with the bus
  bool fallback_told_ = false;
};

}  // namespace zembo::platform
