/*
 * Turns a handover into one frame of bytes and back. A reader passes the first four bytes to
 * `handover_body_length`, then exactly that many further bytes to `decode_handover_body`. Both
 * directions share one length format and one size limit, so they must change together.
 */
#include "src/platform/gtk/instance_handover.h"

#include <cstdint>

namespace zembo::platform {
namespace {

// Lowest byte first: 258 becomes 02 01 00 00. A length beyond 32 bits would be cut, but such a
// body is over the limit and `encode_handover` refuses it.
void put_length(std::string& out, std::size_t length) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((length >> shift) & 0xff));
}

// Callers must supply at least four bytes. The cast stops a byte such as 0xff from being
// sign-extended over the rest.
std::size_t get_length(std::string_view bytes) {
  std::size_t length = 0;
  for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<std::uint8_t>(bytes[i]);
  return length;
}

}  // namespace

shell::Result<std::string> encode_handover(const InstanceHandover& handover) {
  std::string body;
  auto add = [&body](std::string_view text) {
    put_length(body, text.size());
    body.append(text);
  };
  add(handover.working_directory);
  for (const std::string& argument : handover.arguments) add(argument);
  if (body.size() > max_handover_bytes) {
    return std::unexpected(std::string("the argument list is too long to hand to the running instance"));
  }
  std::string frame;
  put_length(frame, body.size());
  return frame + body;
}

shell::Result<std::size_t> handover_body_length(std::string_view prefix) {
  if (prefix.size() != 4) return std::unexpected(std::string("short handover frame"));
  const std::size_t length = get_length(prefix);
  if (length > max_handover_bytes) return std::unexpected(std::string("handover frame too large"));
  return length;
}

shell::Result<InstanceHandover> decode_handover_body(std::string_view body) {
  std::vector<std::string> texts;
  while (!body.empty()) {
    if (body.size() < 4) return std::unexpected(std::string("truncated handover text"));
    const std::size_t length = get_length(body);
    body.remove_prefix(4);
    if (length > body.size()) return std::unexpected(std::string("truncated handover text"));
    texts.emplace_back(body.substr(0, length));
    body.remove_prefix(length);
  }
  // An empty working directory still has its four-byte prefix, so only an empty body ends up here.
  if (texts.empty()) return std::unexpected(std::string("handover without a working directory"));
  InstanceHandover handover;
  handover.working_directory = std::move(texts.front());
  handover.arguments.assign(std::make_move_iterator(texts.begin() + 1), std::make_move_iterator(texts.end()));
  return handover;
}

}  // namespace zembo::platform
