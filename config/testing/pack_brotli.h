#pragma once

#include <brotli/encode.h>

#include <string_view>
#include <vector>

namespace zembo::config::testing {

// Compresses a text the way the build stores page files, for test tables.
inline std::vector<unsigned char> pack_brotli(std::string_view text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

}  // namespace zembo::config::testing
