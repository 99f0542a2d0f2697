#include "src/platform/gtk/notification_service.h"

#include <libnotify/notify.h>

#include "src/shell/app_handle.h"

namespace zembo::platform {
namespace {

struct Activation {
  shell::NoticeActivation callback;
};

void on_action(NotifyNotification*, char* action, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  const std::string_view chosen = action != nullptr ? action : "";
  // A click on the notice body comes as the default action: no argument.
  if (activation->callback) activation->callback(chosen == "default" ? std::string_view{} : chosen);
}

void free_activation(gpointer data) { delete static_cast<Activation*>(data); }

void on_closed(NotifyNotification* notification, gpointer) { g_object_unref(notification); }

}  // namespace

shell::Result<shell::ServiceSetup> NotificationService::setup(shell::ServiceContext& context) {
  sender_name_ = std::string(context.app.context().config.product_name);
  if (!notify_is_initted() && !notify_init(sender_name_.c_str())) {
    return std::unexpected(std::string("unable to start desktop notifications"));
  }
  return shell::ServiceSetup::proceed();
}

shell::Result<void> NotificationService::show(const shell::ReviewNotice& notice, shell::NoticeActivation on_activated) {
  NotifyNotification* notification = notify_notification_new(notice.title.c_str(), notice.body.c_str(), nullptr);
  // Daemons show the application name as the sender, so it is the product's
  // name; the identifier goes where the protocol asks for one.
  notify_notification_set_app_name(notification, sender_name_.c_str());
  notify_notification_set_hint_string(notification, "desktop-entry", notice.app_id.c_str());
  auto* activation = new Activation{std::move(on_activated)};
  notify_notification_add_action(notification, "default", "Open", on_action, activation, free_activation);
  notify_notification_add_action(notification, notice.action_id.c_str(), notice.action_label.c_str(), on_action,
                                 new Activation{*activation}, free_activation);
  // The notice keeps itself alive until the daemon closes it, so its actions still answer.
  g_signal_connect(notification, "closed", G_CALLBACK(on_closed), nullptr);
  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    std::string text = error != nullptr ? error->message : "unable to show the notification";
    g_clear_error(&error);
    g_object_unref(notification);
    return std::unexpected(text);
  }
  return {};
}

}  // namespace zembo::platform
