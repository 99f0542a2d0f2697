#include "src/shell/page_server.h"

#include "config/content_security_policy.h"

namespace zembo::shell {
namespace {

PageResponse plain(int status, std::string body, std::string policy) {
  return {status, "text/plain; charset=utf-8", std::move(body), std::move(policy)};
}

}  // namespace

std::string_view page_origin_of(const config::ApplicationConfig& config) {
  return config.development_server.empty() ? page_origin : std::string_view(config.development_server);
}

std::string page_url(std::string_view page_address, std::string_view origin) {
  if (page_address.starts_with('/')) page_address.remove_prefix(1);
  return std::string(origin) + "/" + std::string(page_address);
}

// The slash after the origin ends its port, so "http://127.0.0.1:5173" does
// not admit "http://127.0.0.1:51730/" or "http://127.0.0.1:5173.example/".
bool is_local_page_url(std::string_view url, std::string_view origin) {
  return url.size() > origin.size() && url.starts_with(origin) && url[origin.size()] == '/';
}

PageResponse serve_page_request(const config::PageAssets& assets, std::string_view policy, std::string_view url) {
  // Every answer carries the policy, so even an error page runs nothing.
  std::string base_policy = config::page_security_policy(policy, {}, {});
  if (!is_local_page_url(url)) return plain(404, "Not Found", base_policy);

  std::string_view path = url.substr(page_origin.size());  // keeps the leading slash
  path = path.substr(0, path.find_first_of("?#"));

  auto asset = assets.find(path);
  if (!asset) {
    if (asset.error() == config::AssetLookupError::corrupt) {
      return plain(500, "Internal Server Error", base_policy);
    }
    return plain(404, "Not Found", base_policy);
  }
  return {200, std::move(asset->content_type), std::move(asset->bytes),
          config::page_security_policy(policy, assets.script_hashes(), assets.inline_script_hashes(path))};
}

}  // namespace zembo::shell
