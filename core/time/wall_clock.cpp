/*
 * Reads the system clock, cut to whole milliseconds towards zero.
 */
#include "core/time/wall_clock.h"

#include <chrono>

namespace zembo {

std::int64_t now_epoch_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zembo
