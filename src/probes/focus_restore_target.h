#pragma once

#include "src/probes/window_id.h"

namespace zembo::platform {

// The window of another program that had the focus when a break started; it
// gets the focus back when the break overlays close.
struct FocusRestoreTarget {
  WindowId window = 0;

  bool operator==(const FocusRestoreTarget&) const = default;
};

}  // namespace zembo::platform
