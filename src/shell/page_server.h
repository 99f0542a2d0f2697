#pragma once

#include <string>
#include <string_view>

#include "config/application_config.h"
#include "config/page_assets.h"

namespace zembo::shell {

// Pages live under our own scheme and host, never under a file path.
inline constexpr std::string_view page_scheme = "zembo";
inline constexpr std::string_view page_origin = "zembo://app";

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::string security_policy;  // the Content-Security-Policy header
};

// Where every window loads its page from: our own origin, or in a
// development build the page development server.
std::string_view page_origin_of(const config::ApplicationConfig& config);

// The address a window loads for a page address such as "index.html#/quick".
std::string page_url(std::string_view page_address, std::string_view origin = page_origin);

// True for addresses of the page origin, the only ones a view may show and
// the only pages the bridge takes commands from.
bool is_local_page_url(std::string_view url, std::string_view origin = page_origin);

// Answers one request of a view: the embedded file at the exact path with its
// content type and the policy (with the script directive for that page), or
// not-found for anything else.
PageResponse serve_page_request(const config::PageAssets& assets, std::string_view policy, std::string_view url);

}  // namespace zembo::shell
