/*
 * Builds the fixed answer for a foreground process that cannot be resolved.
 */
#include "src/probes/foreground_application.h"

namespace zembo::platform {

ForegroundApplication restricted_application() {
  return ForegroundApplication{.executable = "restricted.exe", .name = "Restricted app"};
}

}  // namespace zembo::platform
