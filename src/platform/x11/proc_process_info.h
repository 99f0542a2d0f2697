#pragma once

#include "src/probes/process_info.h"

namespace zembo::platform::x11 {

// Processes as /proc shows them.
class ProcProcessInfo final : public ProcessInfo {
 public:
  ProcessId own_process_id() override;

  // The target of /proc/PID/exe; none for a process of another user, one
  // that has ended or one that is not dumpable.
  std::optional<std::string> process_image_path(ProcessId process) override;
};

}  // namespace zembo::platform::x11
