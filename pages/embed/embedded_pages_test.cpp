/*
 * Unpacks the page build compiled into the program and checks its parts against each other. The
 * helpers find an embedded file by exact path or by suffix and decompress it. The tests then
 * follow the links between the parts: the page must name the embedded script and style sheet, and
 * the published hash must match the unpacked script. Bundles are looked up by suffix, so their
 * names under "assets/" can change without a change here.
 */
#include "pages/embed/embedded_pages.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zembo::embedded {
namespace {

// The declared size is the room given to the decoder, so a file that unpacks to more fails to
// decode. `out_size` comes back as the bytes really written, and the final resize lets a caller
// notice a file that unpacks to less.
std::string unpack(const EmbeddedFile& file) {
  std::string out(file.size, '\0');
  std::size_t out_size = out.size();
  const auto result = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &out_size,
                                              reinterpret_cast<uint8_t*>(out.data()));
  EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS) << file.path;
  out.resize(out_size);
  return out;
}

const EmbeddedFile* find_file(std::string_view path) {
  const auto files = page_files();
  const auto it = std::ranges::find(files, path, &EmbeddedFile::path);
  // The span does not own the files, so the pointer stays good after the local span is gone.
  return it == files.end() ? nullptr : &*it;
}

const EmbeddedFile& only_file_ending(std::string_view suffix) {
  std::vector<const EmbeddedFile*> found;
  for (const auto& file : page_files()) {
    if (file.path.ends_with(suffix)) found.push_back(&file);
  }
  EXPECT_EQ(found.size(), 1u) << suffix;
  // With no match `at` throws and the test fails there instead of following a missing pointer;
  // with several, the failure is already recorded and the first is used.
  return *found.at(0);
}

std::string sha256_base64(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &digest_size, EVP_sha256(), nullptr);
  // Base64 turns each 3 bytes, or a last incomplete group, into 4 characters: 32 bytes of SHA-256
  // give 4 * ((32 + 2) / 3) = 44. EVP_EncodeBlock also writes a closing zero, which falls on the
  // string's own terminator.
  std::string encoded(4 * ((digest_size + 2) / 3), '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest.data(), static_cast<int>(digest_size));
  encoded.resize(static_cast<std::size_t>(written));
  return encoded;
}

// True when the tag's attribute names the path, absolute from the site root
// or relative to the page: both resolve to the same embedded file.
bool names(std::string_view tag, std::string_view attribute, std::string_view path) {
  for (std::string_view prefix : {"/", "./", ""}) {
    // The closing quote makes the path match to its end, so "assets/a.js" does not match
    // src="/assets/a.js.map".
    const std::string quoted = std::string(attribute) + "=\"" + std::string(prefix) + std::string(path) + "\"";
    if (tag.find(quoted) != std::string_view::npos) return true;
  }
  return false;
}

TEST(EmbeddedPages, HoldOnePageOneStyleSheetAndOneScript) {
  const auto files = page_files();
  ASSERT_EQ(files.size(), 3u);
  const auto* page = find_file("index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  const auto& style = only_file_ending(".css");
  EXPECT_TRUE(style.path.starts_with("assets/")) << style.path;
  EXPECT_EQ(style.content_type, "text/css; charset=utf-8");
  const auto& script = only_file_ending(".js");
  EXPECT_TRUE(script.path.starts_with("assets/")) << script.path;
  EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
}

TEST(EmbeddedPages, EveryFileUnpacksToItsSizeAndIsStoredSmaller) {
  for (const auto& file : page_files()) {
    SCOPED_TRACE(file.path);
    EXPECT_EQ(unpack(file).size(), file.size);
    // Strictly smaller, so an empty file would fail as well.
    EXPECT_LT(file.brotli.size(), file.size);
  }
}

TEST(EmbeddedPages, PageLoadsTheEmbeddedScriptAndStyleSheetWithNoInlineScript) {
  const auto* page = find_file("index.html");
  ASSERT_NE(page, nullptr);
  const std::string html = unpack(*page);

  const auto script_tag = html.find("<script");
  ASSERT_NE(script_tag, std::string::npos);
  EXPECT_EQ(html.find("<script", script_tag + 1), std::string::npos) << "a second script element";
  const auto script_tag_end = html.find('>', script_tag);
  // Runs from "<script" up to but not including the '>', so the attribute checks cannot match text
  // elsewhere in the page.
  const std::string tag = html.substr(script_tag, script_tag_end - script_tag);
  EXPECT_NE(tag.find("type=\"module\""), std::string::npos) << tag;
  EXPECT_TRUE(names(tag, "src", only_file_ending(".js").path)) << tag;
  // "</script>" is 9 characters long; finding it right after the '>' proves the element is empty.
  EXPECT_EQ(html.substr(script_tag_end + 1, 9), "</script>") << "the script element has content";
  EXPECT_TRUE(names(html, "href", only_file_ending(".css").path));
  EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);
}

TEST(EmbeddedPages, ScriptHashIsTheBase64Sha256OfTheUnpackedBundle) {
  const std::string script = unpack(only_file_ending(".js"));
  EXPECT_EQ(page_script_sha256_base64().size(), 44u);
  EXPECT_EQ(page_script_sha256_base64(), sha256_base64(script));
}

}  // namespace
}  // namespace zembo::embedded
