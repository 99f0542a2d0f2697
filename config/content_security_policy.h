#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zembo::config {

// The origin the pages may "connect" to for the command channel. Our pages talk
// to the host through a script message handler and never open a connection, so
// this names an origin of our own scheme that the host answers with not-found
// only; an http origin here would open loopback port 80 to the pages.
inline constexpr std::string_view message_passing_origin = "zembo://ipc";

// The policy every page is served with; the host appends the script directive.
inline constexpr std::string_view security_policy =
    "default-src 'self'; img-src 'self' asset: data:; style-src 'self' 'unsafe-inline'; "
    "connect-src ipc: zembo://ipc";

// The policy of a development build, whose pages come from the page
// development server at `origin` ("http://127.0.0.1:5173"): 'self' is that
// origin, and connections may also go to it and to the websocket on its host
// and port, over which the server's page client hears of changed pages.
// Nothing else is admitted.
std::string development_security_policy(std::string_view origin);

// The policy header of one served page: the fixed policy followed by a script
// directive of the page origin, the page-wide script hashes and the page's
// own inline-script hashes.
std::string page_security_policy(std::string_view policy, std::span<const std::string> script_hashes,
                                 std::span<const std::string> inline_script_hashes);

}  // namespace zembo::config
