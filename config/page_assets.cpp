/*
 * Looks up embedded files by exact path and unpacks them with Brotli on request. Paths pass
 * through asset_path_of first, so a window's "index.html" and a request's "/index.html" reach the
 * same entry.
 */
#include "config/page_assets.h"

#include <brotli/decode.h>

namespace zembo::config {

PageAssets::PageAssets(std::vector<PageAsset> entries, std::vector<std::string> script_hashes,
                       std::map<std::string, std::vector<std::string>, std::less<>> inline_script_hashes)
    : entries_(std::move(entries)),
      script_hashes_(std::move(script_hashes)),
      inline_script_hashes_(std::move(inline_script_hashes)) {}

std::string asset_path_of(std::string_view path) {
  // The empty path becomes "/", which is looked up like any other path and gets no index page by
  // default.
  if (path.starts_with('/')) return std::string(path);
  return "/" + std::string(path);
}

const PageAsset* PageAssets::entry(std::string_view path) const {
  const std::string wanted = asset_path_of(path);
  for (const PageAsset& asset : entries_) {
    // Points into entries_, so it is valid only as long as this object's entries. With duplicate
    // paths the first one wins.
    if (asset.path == wanted) return &asset;
  }
  return nullptr;
}

bool PageAssets::contains(std::string_view path) const { return entry(path) != nullptr; }

std::expected<UnpackedAsset, AssetLookupError> PageAssets::find(std::string_view path) const {
  const PageAsset* asset = entry(path);
  if (asset == nullptr) return std::unexpected(AssetLookupError::not_found);

  UnpackedAsset unpacked{asset->content_type, std::string(asset->size, '\0')};
  // Goes in as the buffer's capacity and comes back as the number of bytes written, so a stream
  // that is too short succeeds but fails the size comparison below.
  std::size_t decoded_size = asset->size;
  // One byte of slack would let an over-long stream pass unnoticed, so the
  // exact recorded size is the buffer and anything else counts as corrupt.
  const BrotliDecoderResult result = BrotliDecoderDecompress(asset->brotli.size(), asset->brotli.data(), &decoded_size,
                                                             reinterpret_cast<std::uint8_t*>(unpacked.bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset->size) {
    return std::unexpected(AssetLookupError::corrupt);
  }
  return unpacked;
}

std::span<const std::string> PageAssets::inline_script_hashes(std::string_view page_path) const {
  auto found = inline_script_hashes_.find(asset_path_of(page_path));
  // An unknown page and a page without inline scripts look the same to the caller.
  if (found == inline_script_hashes_.end()) return {};
  return found->second;
}

}  // namespace zembo::config
