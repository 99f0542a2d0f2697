/*
 * Builds the web views that windows show and answers what their pages ask for: requests on the
 * page scheme are served from the program's assets, script messages go to the bridge, and
 * navigation is let through to local pages only. The constructor prepares one context and one
 * settings object for the views that create() makes. create() connects each view's signals to the
 * free functions here, then starts the load. forget() has to run before a view is destroyed,
 * because the groups hold plain pointers and create() relates a new view to the first of its
 * group.
 */
#include "src/platform/gtk/page_views.h"

#include <algorithm>
#include <cstdio>

#include "config/content_security_policy.h"
#include "src/platform/gtk/bridge_script.h"
#include "src/platform/gtk/gtk_app.h"
#include "src/platform/gtk/gtk_page_bus.h"
#include "src/platform/gtk/gtk_window_host.h"
#include "src/platform/gtk/web_extension_folder.h"
#include "src/shell/page_server.h"

namespace zembo::platform {
namespace {

// What a view's signals need to know about it.
struct ViewTag {
  GtkApp* app;
  // Copied, since the signals fire long after the options given to create() may be gone. The
  // window is looked up by this label for each message, so a closed window gives an error reply
  // and not a stale pointer.
  std::string label;
  shell::ListenerRegistry::ViewId view_id;
};

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  const auto& config = app->context().config;
  shell::PageResponse response =
      shell::serve_page_request(config.page_assets, config.security_policy, webkit_uri_scheme_request_get_uri(request));

  // g_bytes_new copies the body, so WebKit can go on reading the stream after `response` is
  // destroyed at the end of this function.
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status),
                                        response.status == 200   ? "OK"
                                        : response.status == 404 ? "Not Found"
                                                                 : "Error");
  webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", response.security_policy.c_str());
  soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // Takes ownership of the headers, which is why they are not released below with the other
  // objects.
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* tag = static_cast<ViewTag*>(data);
  // Null for a value JSON cannot express, such as undefined; the bridge then gets an empty
  // message. The text is ours to free.
  char* json = jsc_value_to_json(value, 0);
  const std::string message = json != nullptr ? json : "";
  g_free(json);

  JSCContext* script_context = jsc_value_get_context(value);
  // The first message's script context is kept for the life of the process,
  // so the JavaScript VM behind the replies is built once instead of being
  // torn down and rebuilt around every message.
  static JSCContext* kept_context = JSC_CONTEXT(g_object_ref(script_context));
  (void)kept_context;
  // A command may answer after this signal returns; the reply and its
  // context are held until then.
  webkit_script_message_reply_ref(reply);
  // jsc_value_get_context only lends the context, so a reference is taken for as long as the
  // answer is outstanding.
  g_object_ref(script_context);
  // Gives back the two references taken above, so it must be called exactly once: a second call
  // would use released objects, and without a call they stay held.
  shell::BridgeReply respond = [app = tag->app, reply, script_context](const std::string& envelope) {
    // The page bus is flushed before the command's answer is sent, not after it.
    app->page_bus().flush();
    JSCValue* answer = jsc_value_new_string(script_context, envelope.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    g_object_unref(script_context);
    webkit_script_message_reply_unref(reply);
  };
  if (PageWindow* window = tag->app->window_host().find(tag->label); window != nullptr) {
    const char* uri = webkit_web_view_get_uri(window->view);
    const std::string page = uri != nullptr ? uri : "";
    // Judged by the address the view shows now, not by the one it was created with. A view without
    // an address yet gives an empty page.
    const bool local = shell::is_local_page_url(page, shell::page_origin_of(tag->app->context().config));
    shell::BridgeCaller caller{tag->view_id, tag->label, page, local};
    PageWindowActions actions(*window);
    // `caller` and `actions` end with this block, while `respond` is moved in and may be kept for
    // a later answer.
    tag->app->bridge().handle(message, caller, *tag->app, actions, std::move(respond));
  } else {
    respond(shell::error_envelope(shell::window_not_found_text(tag->label)));
  }
  // TRUE tells WebKit that the reply is taken care of, even if it is sent later.
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    const auto* app = static_cast<GtkApp*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A navigation without an address counts as not local and is ignored.
    if (uri != nullptr && shell::is_local_page_url(uri, shell::page_origin_of(app->context().config))) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  // Refused whatever the address, so even a link to a local page opens no second window.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Leaves the remaining type, the decision about a response, to WebKit's default handling.
  return FALSE;
}

// Returning no view makes WebKit drop the request for a new window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document has none of the old one's subscriptions.
  if (event == WEBKIT_LOAD_STARTED) {
    // Done at the start of the load because scripts of the new document may have subscribed by the
    // later load events, and their subscriptions would be lost.
    auto* tag = static_cast<ViewTag*>(data);
    tag->app->listeners().forget(tag->view_id);
  }
}

gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* tag = static_cast<ViewTag*>(data);
  (void)std::fprintf(stderr, "Zembo: the page of window %s stopped (%d); loading it again\n", tag->label.c_str(),
                     static_cast<int>(reason));
  // The listeners and the page bus let go of the ended process before the reload, so the page that
  // comes back subscribes afresh.
  tag->app->listeners().forget(tag->view_id);
  tag->app->page_bus().web_process_ended(tag->view_id);
  webkit_web_view_reload(view);
  return FALSE;
}

// GLib calls this when a connection goes away. Each connection has a tag of its own, so none is
// freed twice.
void free_tag(gpointer data, GClosure*) { delete static_cast<ViewTag*>(data); }

}  // namespace

PageViews::PageViews(GtkApp& app) : app_(app) {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  // Three small 2D pages: let the web process give memory back early.
  webkit_memory_pressure_settings_set_memory_limit(pressure, 256);
  // The thresholds are fractions of the 256 MB limit: memory is released gently from about 84 MB
  // (0.33 * 256) and strictly from 128 MB. The first must stay below the second.
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.33);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  // Our pages come from our own scheme or, in a development build, from a
  // server on this machine; a proxy named in the environment must not get
  // (and fail) the development server's requests.
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
  // Both properties can only be set at construction. The context keeps its own reference and copy,
  // so ours are released right after.
  context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                             "memory-pressure-settings", pressure, nullptr));
  g_object_unref(data);
  webkit_memory_pressure_settings_free(pressure);

  // Three outcomes: a folder is used, a refusal is reported, and having neither passes silently.
  // The directory has to be set before the context starts a web process.
  if (const OwnWebExtensionFolder extensions = own_web_extension_folder(); extensions.folder) {
    webkit_web_context_set_web_extensions_directory(context_, extensions.folder->c_str());
    event_extension_found_ = true;
  } else if (!extensions.refusal.empty()) {
    (void)std::fprintf(stderr, "Zembo: page events go as script calls: %s\n", extensions.refusal.c_str());
  }
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_spell_checking_enabled(context_, FALSE);
  // `app_` is handed over as a bare pointer for serve_request, so the app must outlive the
  // context.
  webkit_web_context_register_uri_scheme(context_, std::string(shell::page_scheme).c_str(), serve_request, &app_,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "zembo");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "zembo");

  settings_ = webkit_settings_new();
  g_object_set(settings_, "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
               "enable-developer-extras", FALSE, "enable-html5-local-storage", FALSE, "enable-html5-database", FALSE,
               "enable-page-cache", FALSE, "enable-webgl", FALSE, "enable-dns-prefetching", FALSE,
               "javascript-can-open-windows-automatically", FALSE, "javascript-can-access-clipboard", FALSE,
               "enable-back-forward-navigation-gestures", FALSE, "zoom-text-only", FALSE, nullptr);
#ifndef NDEBUG
  g_object_set(settings_, "enable-write-console-messages-to-stdout", TRUE, nullptr);
#endif

  if (const auto& config = app_.context().config; !config.development_server.empty()) {
    // Stays empty without a development server, and create() then passes no default policy.
    development_policy_ = config::page_security_policy(config.security_policy, {}, {});
  }
}

PageViews::~PageViews() {
  if (settings_ != nullptr) g_object_unref(settings_);
  if (context_ != nullptr) g_object_unref(context_);
}

// The returned view has a floating reference, which the container it is added to takes over.
WebKitWebView* PageViews::create(const shell::WindowOptions& options, shell::ListenerRegistry::ViewId view_id) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script = bridge_script(options.label);
  // Runs before the page's own scripts, so they find the bridge in place; frames inside the page
  // do not get it.
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content,
                                                                         std::string(bridge_handler_name).c_str(),
                                                                         nullptr);

  // Views related to a live one share its web process; the content manager
  // and settings must be given with it or the message handler is lost. A
  // view of the context that is related to none gets a web process of its
  // own. Pages of the development server come without our policy header, so
  // the view applies the policy to them itself.
  std::vector<WebKitWebView*>& group = options.own_web_process ? own_process_views_ : shared_process_views_;
  const char* policy = development_policy_.empty() ? nullptr : development_policy_.c_str();
  GObject* object = nullptr;
  // The first view of a group starts from the context, and later ones relate to the front view.
  // With two shared views and one of its own process, only the second shared view takes the other
  // branch.
  if (group.empty()) {
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                   "settings", settings_, "default-content-security-policy", policy, nullptr));
  } else {
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", group.front(), "user-content-manager", content,
                                   "settings", settings_, "default-content-security-policy", policy, nullptr));
  }
  g_object_unref(content);  // the view holds it
  WebKitWebView* view = WEBKIT_WEB_VIEW(object);
  group.push_back(view);

  // The signal detail must equal the handler name registered above, or no message reaches
  // on_script_message.
  const std::string handler_signal = "script-message-with-reply-received::" + std::string(bridge_handler_name);
  g_signal_connect_data(content, handler_signal.c_str(), G_CALLBACK(on_script_message),
                        new ViewTag{&app_, options.label, view_id}, free_tag, GConnectFlags{});
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &app_);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), new ViewTag{&app_, options.label, view_id},
                        free_tag, GConnectFlags{});
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                        new ViewTag{&app_, options.label, view_id}, free_tag, GConnectFlags{});
  // Dropped files stay with the shell: the page never receives them.
  gtk_drag_dest_unset(GTK_WIDGET(view));

  const std::string url = shell::page_url(options.page_address, shell::page_origin_of(app_.context().config));
  // Loading comes last, when all handlers are connected, so the first navigation already passes
  // through on_decide_policy.
  webkit_web_view_load_uri(view, url.c_str());
  return view;
}

void PageViews::forget(WebKitWebView* view) {
  // The caller need not know the view's group: erasing from the one that lacks it does nothing.
  std::erase(shared_process_views_, view);
  std::erase(own_process_views_, view);
}

}  // namespace zembo::platform
