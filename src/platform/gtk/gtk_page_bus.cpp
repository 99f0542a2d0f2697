#include "src/platform/gtk/gtk_page_bus.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/version/app_version.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_window_host.h"
#include "src/platform/gtk/web_extension/page_events_message.h"

namespace zembo::platform {
namespace {

constexpr const char* deliver_body = "window.__ZEMBO__.__deliver(events);";

// The flat list a page's bridge takes: name, payload, name, payload, ...
GVariant* event_list(const std::vector<const std::string*>& texts) {
  std::vector<const char*> strings;
  strings.reserve(texts.size());
  for (const std::string* text : texts) strings.push_back(text->c_str());
  return g_variant_ref_sink(g_variant_new_strv(strings.data(), static_cast<gssize>(strings.size())));
}

void send_by_script_call(WebKitWebView* view, GVariant* events) {
  // WebKit passes no arrays to a function call, but objects: the list goes
  // as an array-like object, {"0": name, "1": payload, ..., "length": n}.
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a{sv}"));
  const gsize length = g_variant_n_children(events);
  for (gsize index = 0; index < length; ++index) {
    const std::string key = std::to_string(index);
    GVariant* text = g_variant_get_child_value(events, index);
    g_variant_builder_add(&list, "{sv}", key.c_str(), text);
    g_variant_unref(text);
  }
  g_variant_builder_add(&list, "{sv}", "length", g_variant_new_int32(static_cast<gint32>(length)));
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "events", g_variant_builder_end(&list));
  // WebKit reads the arguments but never takes the floating reference, so
  // without a reference of our own every delivery stayed in memory for good.
  GVariant* values = g_variant_ref_sink(g_variant_builder_end(&arguments));
  webkit_web_view_call_async_javascript_function(view, deliver_body, -1, values, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
  g_variant_unref(values);
}

}  // namespace

struct GtkPageBus::ReplyContext {
  GtkPageBus* bus = nullptr;
  shell::ListenerRegistry::ViewId view_id = 0;
  unsigned process = 0;
};

GtkPageBus::GtkPageBus(GtkApp& app)
    : app_(app),
      channel_(app.window_host().page_views().event_extension_found() ? Channel::extension_message
                                                                      : Channel::script_call),
      cancellable_(g_cancellable_new()) {}

GtkPageBus::~GtkPageBus() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  forget_unconfirmed([](const Unconfirmed&) { return true; });
}

void GtkPageBus::use_channel(Channel channel) {
  forget_unconfirmed([](const Unconfirmed&) { return true; });
  pages_.clear();
  fallback_told_ = false;
  channel_ = channel;
}

bool GtkPageBus::extension_confirmed(shell::ListenerRegistry::ViewId view_id) const {
  const auto found = pages_.find(view_id);
  return found != pages_.end() && found->second.confirmed;
}

shell::Result<void> GtkPageBus::emit(std::string_view event, std::string payload_json) {
  if (!g_utf8_validate(event.data(), static_cast<gssize>(event.size()), nullptr) ||
      !g_utf8_validate(payload_json.data(), static_cast<gssize>(payload_json.size()), nullptr)) {
    return std::unexpected(std::string("page events must be UTF-8 text"));
  }
  if (app_.queue().on_main_thread()) {
    gather(std::string(event), std::move(payload_json));
    return {};
  }
  // Gathered on the main thread in the queue's order, so an event sent from
  // here never overtakes work posted before it.
  auto task = [this, name = std::string(event), payload = std::move(payload_json)]() mutable {
    gather(std::move(name), std::move(payload));
  };
  if (!app_.queue().post(std::move(task))) return std::unexpected(shell::MainThreadQueue::stopping_text());
  return {};
}

void GtkPageBus::gather(std::string event, std::string payload_json) {
  gathered_.emplace_back(std::move(event), std::move(payload_json));
  if (flush_posted_) return;
  // Behind whatever the main thread has queued already, so the rest of the
  // work under way (the engine's events posted with it) joins this delivery.
  flush_posted_ = app_.queue().post([this] { flush(); });
  if (!flush_posted_) flush();  // the loop is stopping and runs no more posted work
}

void GtkPageBus::flush() {
  flush_posted_ = false;
  if (gathered_.empty()) return;
  const std::vector<Event> events = std::exchange(gathered_, {});
  app_.window_host().for_each_window([&](PageWindow& window) {
    std::vector<const std::string*> texts;
    for (const auto& [name, payload] : events) {
      if (!app_.listeners().listens(window.view_id, name)) continue;
      texts.push_back(&name);
      texts.push_back(&payload);
    }
    if (texts.empty()) return;
    GVariant* list = event_list(texts);
    if (channel_ == Channel::extension_message) {
      send_to_extension(window, list);
    } else {
      send_by_script_call(window.view, list);
    }
    g_variant_unref(list);
  });
  forget_closed_pages();
}

void GtkPageBus::forget_closed_pages() {
  std::size_t open = 0;
  app_.window_host().for_each_window([&](PageWindow&) { ++open; });
  // Windows come and go with every break; what was known of a closed one's
  // page goes with it.
  if (pages_.size() <= open && unconfirmed_.empty()) return;
  std::vector<shell::ListenerRegistry::ViewId> views;
  app_.window_host().for_each_window([&](PageWindow& window) { views.push_back(window.view_id); });
  auto closed = [&](shell::ListenerRegistry::ViewId view_id) {
    return std::find(views.begin(), views.end(), view_id) == views.end();
  };
  std::erase_if(pages_, [&](const auto& page) { return closed(page.first); });
  forget_unconfirmed([&](const Unconfirmed& kept) { return closed(kept.view_id); });
}

GtkPageBus::PageProcess& GtkPageBus::page_process(shell::ListenerRegistry::ViewId view_id) {
  auto [found, added] = pages_.try_emplace(view_id);
  if (added) found->second.process = ++processes_;
  return found->second;
}

void GtkPageBus::send_to_extension(const PageWindow& window, GVariant* events) {
  // Until the extension in the page's web process has confirmed a delivery,
  // each one asks for a confirmation and is kept; after that none crosses
  // back.
  const PageProcess& page = page_process(window.view_id);
  const bool confirm = !page.confirmed;
  const std::string version(app_version());
  GVariant* parameters = g_variant_new("(sb@as)", version.c_str(), static_cast<gboolean>(confirm), events);
  // The message takes the parameters and is consumed by the send.
  WebKitUserMessage* message = webkit_user_message_new(page_events_message_name, parameters);
  if (!confirm) {
    webkit_web_view_send_message_to_page(window.view, message, nullptr, nullptr, nullptr);
    return;
  }
  unconfirmed_.push_back({window.view_id, g_variant_ref(events), std::chrono::steady_clock::now()});
  webkit_web_view_send_message_to_page(window.view, message, cancellable_, on_reply,
                                       new ReplyContext{this, window.view_id, page.process});
  if (overdue_source_ == 0) {
    overdue_source_ = g_timeout_add(static_cast<guint>(confirmation_limit.count()), on_confirmation_overdue, this);
  }
}

void GtkPageBus::on_reply(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<ReplyContext> context(static_cast<ReplyContext*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // Cancelled: the bus is gone, or the page or its web process ended before
  // it answered.
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  const bool unhandled = g_error_matches(error, WEBKIT_USER_MESSAGE_ERROR, WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE);
  g_clear_error(&error);
  bool ours = false;
  if (reply != nullptr) {
    GVariant* version = webkit_user_message_get_parameters(reply);
    ours = g_strcmp0(webkit_user_message_get_name(reply), page_events_message_name) == 0 && version != nullptr &&
           g_variant_is_of_type(version, G_VARIANT_TYPE_STRING) &&
           std::string_view(g_variant_get_string(version, nullptr)) == app_version();
    g_object_unref(reply);
  }
  if (cancelled) return;
  GtkPageBus& bus = *context->bus;
  // An answer from a web process the page has left since counts for nothing.
  const auto page = bus.pages_.find(context->view_id);
  if (page == bus.pages_.end() || page->second.process != context->process) return;
  if (ours) {
    page->second.confirmed = true;
    bus.forget_unconfirmed([&](const Unconfirmed& kept) { return kept.view_id == context->view_id; });
  } else if (reply != nullptr || unhandled) {
    bus.fall_back("the web process has no page-event module of this version");
  }
  // Any other failure: the web process went away, and the one that
  // replaces it is asked again.
}

gboolean GtkPageBus::on_confirmation_overdue(gpointer data) {
  auto* bus = static_cast<GtkPageBus*>(data);
  bus->overdue_source_ = 0;
  // A page that closed before it answered does not count.
  bus->forget_closed_pages();
  if (bus->unconfirmed_.empty()) return G_SOURCE_REMOVE;
  // The oldest delivery still waiting has its whole time, however late it
  // went out.
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            bus->unconfirmed_.front().sent);
  if (waited < confirmation_limit) {
    bus->overdue_source_ =
        g_timeout_add(static_cast<guint>((confirmation_limit - waited).count()), on_confirmation_overdue, bus);
    return G_SOURCE_REMOVE;
  }
  bus->fall_back("the page-event module did not confirm a delivery in time");
  return G_SOURCE_REMOVE;
}

void GtkPageBus::fall_back(std::string_view why) {
  if (channel_ == Channel::script_call) return;
  channel_ = Channel::script_call;
  if (!fallback_told_) {
    fallback_told_ = true;
    (void)std::fprintf(stderr, "Zembo: page events go as script calls: %.*s\n", static_cast<int>(why.size()),
                       why.data());
  }
  // Sent again in the order they first went, each to the page it went to;
  // a page whose window has closed since takes nothing.
  app_.window_host().for_each_window([&](PageWindow& window) {
    for (const Unconfirmed& kept : unconfirmed_) {
      if (kept.view_id == window.view_id) send_by_script_call(window.view, kept.events);
    }
  });
  forget_unconfirmed([](const Unconfirmed&) { return true; });
}

void GtkPageBus::web_process_ended(shell::ListenerRegistry::ViewId view_id) {
  pages_.erase(view_id);
  forget_unconfirmed([&](const Unconfirmed& kept) { return kept.view_id == view_id; });
}

template <class Which>
void GtkPageBus::forget_unconfirmed(Which which) {
  std::erase_if(unconfirmed_, [&](const Unconfirmed& kept) {
    if (!which(kept)) return false;
    g_variant_unref(kept.events);
    return true;
  });
  if (unconfirmed_.empty() && overdue_source_ != 0) {
    g_source_remove(overdue_source_);
    overdue_source_ = 0;
  }
}

}  // namespace zembo::platform
