#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The page build (index.html, one style sheet, one script bundle), compressed
// with brotli and compiled into the program; the desktop host serves these
// files from memory.
namespace zembo::embedded {

struct EmbeddedFile {
  std::string_view path;  // relative to the site root, no leading slash: "index.html", "assets/index-3f2a.js"
  std::string_view
      content_type;  // "text/html; charset=utf-8", "text/javascript; charset=utf-8", "text/css; charset=utf-8"
  std::span<const unsigned char> brotli;  // the file, brotli-compressed
  std::size_t size;  // uncompressed size in bytes
};

std::span<const EmbeddedFile> page_files();

// Base64 of the SHA-256 of the uncompressed script bundle, for the content
// security policy's script-src ('sha256-<this>').
std::string_view page_script_sha256_base64();

}  // namespace zembo::embedded
