#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

struct xcb_connection_t;

namespace zembo::platform::testing {

// A private X server with two 1920x1080 monitors side by side (Xorg's dummy
// video driver and two RandR outputs) and openbox managing it; Xvfb always
// shows one monitor. Needs xserver-xorg-core, xserver-xorg-video-dummy and
// x11-xserver-utils. The server ends by itself once its last client has
// gone, so a process whose GTK stays connected to it to the end uses
// `release` instead of `stop`.
class TwoMonitorDisplay {
 public:
  // Starts the server and the window manager; false with a reason in `error()`.
  bool start();
  // Ends the window manager and the server.
  void stop();
  // Ends the window manager only; the server follows its last client.
  void release();
  ~TwoMonitorDisplay() { stop(); }

  const std::string& name() const { return name_; }  // ":61"
  const std::string& error() const { return error_; }

 private:
  bool run(const std::string& command) const;

  std::filesystem::path folder_;
  std::string name_;
  std::string error_;
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
  // Keeps the server up between the short-lived set-up clients.
  ::xcb_connection_t* holder_ = nullptr;
};

}  // namespace zembo::platform::testing
