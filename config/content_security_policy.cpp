/*
 * Builds policy texts by appending to a fixed one.
 */
#include "config/content_security_policy.h"

namespace zembo::config {

std::string development_security_policy(std::string_view origin) {
  constexpr std::string_view http = "http://";
  std::string text(security_policy);
  // Relies on connect-src being the last directive of security_policy: appended sources join that
  // list.
  text += " " + std::string(origin);
  if (origin.starts_with(http)) text += " ws://" + std::string(origin.substr(http.size()));
  return text;
}

std::string page_security_policy(std::string_view policy, std::span<const std::string> script_hashes,
                                 std::span<const std::string> inline_script_hashes) {
  std::string text(policy);
  // The semicolon ends the preceding directive, so the hashes that follow belong to script-src.
  text += "; script-src 'self'";
  for (const std::string& hash : script_hashes) text += " " + hash;
  for (const std::string& hash : inline_script_hashes) text += " " + hash;
  return text;
}

}  // namespace zembo::config
