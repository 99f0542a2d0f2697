#pragma once

#include <string>

namespace zembo::platform {

// The program the user works in, as the activity record names it.
struct ForegroundApplication {
  // File name of the process image, in the letter case the system reports.
  std::string executable;
  // What the user calls the program.
  std::string name;

  bool operator==(const ForegroundApplication&) const = default;
};

// Stands for a foreground process that cannot be queried. It is recorded like
// any other program but never cached, so the process is asked again next time.
ForegroundApplication restricted_application();

}  // namespace zembo::platform
