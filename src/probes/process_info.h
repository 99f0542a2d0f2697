#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/probes/window_id.h"

namespace zembo::platform {

// What the system tells about processes.
class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;

  virtual ProcessId own_process_id() = 0;

  // Full path of the process's executable image as the system stores it
  // (bytes, not necessarily UTF-8); none when the process cannot be queried.
  virtual std::optional<std::string> process_image_path(ProcessId process) = 0;
};

// The name a program's publisher gives it, looked up by its image path.
class ProductNames {
 public:
  virtual ~ProductNames() = default;

  // The product name as stored, untrimmed; none when there is none.
  virtual std::optional<std::string> product_name(std::string_view image_path) = 0;
};

// Whether the desktop is locked, kept up to date elsewhere.
class SessionLockState {
 public:
  virtual ~SessionLockState() = default;

  // Only reads memory.
  virtual bool is_locked() = 0;
};

}  // namespace zembo::platform
