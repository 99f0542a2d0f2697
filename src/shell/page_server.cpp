#include "src/shell/page_server.h"

#include "config/content_security_policy.h"

namespace zembo::shell {
namespace {

constexpr std::string_view local_prefix = "zembo://app/";

PageResponse plain(int status, std::string body, std::string policy) {
  return {status, "text/plain; charset=utf-8", std::move(body), std::move(policy)};
}

}  // namespace

std::string page_url(std::string_view page_address) {
  if (page_address.starts_with('/')) page_address.remove_prefix(1);
  return std::string(local_prefix) + std::string(page_address);
}

bool is_local_page_url(std::string_view url) { return url.starts_with(local_prefix); }

PageResponse serve_page_request(const config::PageAssets& assets, std::string_view policy, std::string_view url) {
  // Every answer carries the policy, so even an error page runs nothing.
  std::string base_policy = config::page_security_policy(policy, {}, {});
  if (!is_local_page_url(url)) return plain(404, "Not Found", base_policy);

  std::string_view path = url.substr(local_prefix.size() - 1);  // keeps the leading slash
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
