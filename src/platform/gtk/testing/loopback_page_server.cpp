/*
 * Serves files over HTTP from a libsoup server that lives on one background thread with its own
 * GLib context. start() launches that thread and blocks until it has reported a port or an error;
 * from then on the request handlers run there, while the caller reads the request list under the
 * mutex. The server's objects sit in an Internals on the thread's stack, so they last only as long
 * as the thread, and the destructor stops the loop from inside it and then joins.
 */
#include "src/platform/gtk/testing/loopback_page_server.h"

#include <libsoup/soup.h>

#include <fstream>
#include <future>
#include <sstream>
#include <string_view>

namespace zembo::platform::testing {

struct LoopbackPageServer::Internals {
  LoopbackPageServer* owner = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  SoupServer* server = nullptr;
  std::vector<SoupWebsocketConnection*> sockets;  // kept open until the server stops
};

namespace {

std::string content_type_of(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".css") return "text/css; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

LoopbackPageServer::LoopbackPageServer(std::filesystem::path root) : root_(std::move(root)) {}

LoopbackPageServer::~LoopbackPageServer() {
  if (!thread_.joinable()) return;
  // Posted to the server's context instead of called here, so the quit runs inside the loop even
  // if the thread has not yet entered it; a quit made before the loop runs would be lost.
  // internals_ is still valid, as the thread leaves only after this.
  g_main_context_invoke(
      internals_->context,
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<Internals*>(data)->loop);
        return G_SOURCE_REMOVE;
      },
      internals_);
  thread_.join();
}

std::string LoopbackPageServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LoopbackPageServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackPageServer::start() {
  std::promise<void> listening;
  auto ready = listening.get_future();
  thread_ = std::thread([this, &listening] {
    Internals internals;
    internals.owner = this;
    internals.context = g_main_context_new();
    // libsoup attaches its sources to the thread-default context, so this must come before the
    // server listens, or requests would not be served by the loop below.
    g_main_context_push_thread_default(internals.context);
    internals.loop = g_main_loop_new(internals.context, FALSE);
    internals.server = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, nullptr));

    soup_server_add_handler(
        internals.server, nullptr,
        [](SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query, gpointer data) {
          auto* self = static_cast<Internals*>(data)->owner;
          {
            std::lock_guard lock(self->mutex_);
            self->requests_.push_back(path);
          }
          const char* to = query != nullptr ? static_cast<const char*>(g_hash_table_lookup(query, "to")) : nullptr;
          if (std::string_view(path) == "/redirect" && to != nullptr) {
            soup_server_message_set_redirect(message, SOUP_STATUS_FOUND, to);
            return;
          }
          // Without the leading slash, "/a/b.js" becomes "a/b.js" and joins under root_; an
          // absolute path would replace root_ instead. "/" becomes empty, and that or a ".." part
          // is answered with 404.
          const std::filesystem::path relative = std::filesystem::path(path).relative_path();
          bool inside = !relative.empty();
          for (const auto& part : relative) inside = inside && part != "..";
          std::ifstream file(self->root_ / relative, std::ios::binary);
          if (!inside || !file) {
            soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
            return;
          }
          std::ostringstream bytes;
          bytes << file.rdbuf();
          const std::string body = bytes.str();
          // Copied, as body is gone when this handler returns.
          soup_server_message_set_response(message, content_type_of(relative).c_str(), SOUP_MEMORY_COPY, body.data(),
                                           body.size());
          soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
        },
        &internals, nullptr);
    soup_server_add_websocket_handler(
        internals.server, "/ws", nullptr, nullptr,
        [](SoupServer*, SoupServerMessage*, const char* path, SoupWebsocketConnection* socket, gpointer data) {
          auto* internals_of = static_cast<Internals*>(data);
          {
            std::lock_guard lock(internals_of->owner->mutex_);
            internals_of->owner->requests_.push_back(std::string("ws ") + path);
          }
          // libsoup drops its reference after this handler, so this one keeps the socket open.
          // Only the server's thread touches the list, hence no lock.
          internals_of->sockets.push_back(SOUP_WEBSOCKET_CONNECTION(g_object_ref(socket)));
        },
        &internals, nullptr);

    GError* failure = nullptr;
    if (soup_server_listen_local(internals.server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &failure)) {
      GSList* uris = soup_server_get_uris(internals.server);
      port_ = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      internals_ = &internals;
      // Comes after port_ and internals_ are written, so the caller wakes to finished values.
      listening.set_value();
      g_main_loop_run(internals.loop);
    } else {
      error_ = failure->message;
      g_error_free(failure);
      listening.set_value();
    }

    for (SoupWebsocketConnection* socket : internals.sockets) g_object_unref(socket);
    soup_server_disconnect(internals.server);
    g_object_unref(internals.server);
    g_main_loop_unref(internals.loop);
    g_main_context_pop_thread_default(internals.context);
    g_main_context_unref(internals.context);
  });
  ready.wait();
  if (port_ == 0) {
    thread_.join();
    if (error_.empty()) error_ = "the server listens on no port";
    return false;
  }
  return true;
}

}  // namespace zembo::platform::testing
