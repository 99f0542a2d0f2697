#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zembo::platform::testing {

// An HTTP server on 127.0.0.1 that plays the page development server of a
// development build: it serves the files of one folder, sends no policy of
// its own (as that server does not), accepts websockets on "/ws" (as that
// server's page client connects back for changes), answers
// "/redirect?to=<address>" with a redirect there and notes every request.
// It runs on a thread of its own, so it answers whatever the caller's
// thread does.
class LoopbackPageServer {
 public:
  explicit LoopbackPageServer(std::filesystem::path root);
  ~LoopbackPageServer();
  LoopbackPageServer(const LoopbackPageServer&) = delete;
  LoopbackPageServer& operator=(const LoopbackPageServer&) = delete;

  // Listens on a port the system picks; false (with error()) when it cannot.
  bool start();
  const std::string& error() const { return error_; }

  int port() const { return port_; }
  // "http://127.0.0.1:<port>", the origin its pages have.
  std::string origin() const;
  // The paths asked for so far, websockets as "ws <path>", in order.
  std::vector<std::string> requests() const;

  // Inside the server thread only.
  struct Internals;

 private:
  void run();

  std::filesystem::path root_;
  std::thread thread_;
  Internals* internals_ = nullptr;
  int port_ = 0;
  std::string error_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace zembo::platform::testing
