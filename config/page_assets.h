#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zembo::config {

// One embedded file of the front end as the build stores it.
struct PageAsset {
  std::string path;  // from the site root, with a leading slash: "/index.html"
  std::string content_type;
  std::span<const unsigned char> brotli;
  std::size_t size = 0;  // unpacked size in bytes
};

struct UnpackedAsset {
  std::string content_type;
  std::string bytes;
};

enum class AssetLookupError {
  not_found,
  corrupt,  // the stored bytes do not unpack to the recorded size
};

// The embedded front end: exact-path lookup, each request unpacked afresh so
// no buffer is shared between requests or threads.
class PageAssets {
 public:
  PageAssets() = default;
  PageAssets(std::vector<PageAsset> entries, std::vector<std::string> script_hashes,
             std::map<std::string, std::vector<std::string>, std::less<>> inline_script_hashes);

  // "index.html" is looked up as "/index.html"; no other rewriting happens.
  std::expected<UnpackedAsset, AssetLookupError> find(std::string_view path) const;
  bool contains(std::string_view path) const;

  // Hash sources ("'sha256-...'") every served page may run.
  std::span<const std::string> script_hashes() const { return script_hashes_; }
  // Hash sources of the inline scripts of one HTML page; empty when it has none.
  std::span<const std::string> inline_script_hashes(std::string_view page_path) const;
  std::span<const PageAsset> entries() const { return entries_; }

 private:
  const PageAsset* entry(std::string_view path) const;

  std::vector<PageAsset> entries_;
  std::vector<std::string> script_hashes_;
  std::map<std::string, std::vector<std::string>, std::less<>> inline_script_hashes_;
};

// Puts the leading slash on a page path from a window's page address.
std::string asset_path_of(std::string_view path);

// Adapts a generated table (the page build's or a test fixture's) whose files
// carry paths without the leading slash.
template <class File>
PageAssets page_assets_from(std::span<const File> files, std::string_view script_sha256_base64) {
  std::vector<PageAsset> entries;
  std::map<std::string, std::vector<std::string>, std::less<>> inline_hashes;
  for (const File& file : files) {
    PageAsset asset{asset_path_of(file.path), std::string(file.content_type), file.brotli, file.size};
    if (asset.content_type.starts_with("text/html")) inline_hashes[asset.path] = {};
    entries.push_back(std::move(asset));
  }
  std::vector<std::string> script_hashes;
  if (!script_sha256_base64.empty()) {
    script_hashes.push_back("'sha256-" + std::string(script_sha256_base64) + "'");
  }
  return PageAssets(std::move(entries), std::move(script_hashes), std::move(inline_hashes));
}

}  // namespace zembo::config
