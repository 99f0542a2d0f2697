#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zembo::platform::testing {

// The WebKit web processes that `parent` started, from /proc, in no
// particular order.
std::vector<pid_t> web_processes_of(pid_t parent);

// Their memory maps, one text each.
std::vector<std::string> web_process_maps_of(pid_t parent);

}  // namespace zembo::platform::testing
