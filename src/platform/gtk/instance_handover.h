#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "src/shell/result.h"

namespace zembo::platform {

// What a later start hands to the running instance.
struct InstanceHandover {
  std::vector<std::string> arguments;  // the program path included
  std::string working_directory;
  friend bool operator==(const InstanceHandover&, const InstanceHandover&) = default;
};

// Nothing larger is read from the socket, so a peer cannot make the running
// instance allocate without bound.
inline constexpr std::size_t max_handover_bytes = 64 * 1024;

// The frame: a 4-byte little-endian body length, then the body made of
// length-prefixed texts, the working directory first, then each argument.
shell::Result<std::string> encode_handover(const InstanceHandover& handover);
// Reads the length prefix; fails above `max_handover_bytes`.
shell::Result<std::size_t> handover_body_length(std::string_view prefix);
shell::Result<InstanceHandover> decode_handover_body(std::string_view body);

// The running instance's answers to a frame, one byte each. "received": the
// frame is read and the program will act on it once its main thread is free;
// "taken" or a closed connection follows. "taken": the program has acted on
// it, and the later start may end. Older instances answer "taken" alone, at
// once, so a later start that meets one still ends. A connection that closes
// without "taken" was not acted on: the instance is ending.
inline constexpr char handover_received = '\x02';
inline constexpr char handover_taken = '\x01';

}  // namespace zembo::platform
