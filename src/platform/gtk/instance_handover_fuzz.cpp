// A same-user peer can send the running instance any bytes up to the size
// bound. The decoder must refuse or accept without crashing, and whatever it
// accepts must encode to the very frame it came from.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/platform/gtk/instance_handover.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  if (frame.size() < 4) {
    if (zembo::platform::handover_body_length(frame)) std::abort();
    return 0;
  }
  const auto length = zembo::platform::handover_body_length(frame.substr(0, 4));
  if (!length) return 0;
  // The guard reads exactly the announced body; shorter input is a cut connection.
  if (frame.size() - 4 < *length) return 0;
  const std::string_view body = frame.substr(4, *length);
  const auto handover = zembo::platform::decode_handover_body(body);
  if (!handover) return 0;
  const auto encoded = zembo::platform::encode_handover(*handover);
  if (!encoded || *encoded != frame.substr(0, 4 + *length)) std::abort();
  return 0;
}
