/*
 * Exercises path lookup and unpacking on a small hand-made set of files, then checks that the real
 * embedded front end is consistent with itself. The fixture mixes sound entries with two faulty
 * ones, so that both lookup errors can be provoked.
 */
#include "config/page_assets.h"

#include <gtest/gtest.h>

#include "config/testing/pack_brotli.h"

#include <regex>

#include "config/embedded_page_assets.h"

namespace zembo::config {
namespace {

using testing::pack_brotli;

class PageAssetsLookup : public ::testing::Test {
 protected:
  // The packed buffers must be declared before assets and live as long as it does: members are
  // initialised in order, and each PageAsset holds only a span over these bytes.
  const std::vector<unsigned char> html = pack_brotli("<!doctype html><p>hi</p>");
  const std::vector<unsigned char> script = pack_brotli("console.log(1)");
  const std::vector<unsigned char> garbage{1, 2, 3, 4};
  // The last number of an entry is its unpacked size: 24 for the HTML and 14 for the script.
  // longer.js reuses the 14-byte script but records 13, so its stream does not fit the buffer.
  PageAssets assets{{
                        {"/index.html", "text/html; charset=utf-8", html, 24},
                        {"/assets/index-AbC1.js", "text/javascript; charset=utf-8", script, 14},
                        {"/assets/broken.css", "text/css; charset=utf-8", garbage, 10},
                        {"/assets/longer.js", "text/javascript; charset=utf-8", script, 13},
                    },
                    {"'sha256-x'"},
                    {{"/index.html", {}}}};
};

TEST_F(PageAssetsLookup, FindsExactPathsOnly) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> content_type;  // nullopt: not found
  };
  // Lookup normalises nothing beyond a missing leading slash: "index.html" is found, while ""
  // turns into "/" and is not. Dot segments and trailing slashes are compared literally.
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"index.html", "text/html; charset=utf-8"},
      {"/assets/index-AbC1.js", "text/javascript; charset=utf-8"},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"/assets/index-XyZ9.js", std::nullopt},  // the bundle under another hash
      {"/assets/index-abc1.js", std::nullopt},  // case matters
      {"/index.html/", std::nullopt},
      {"/../index.html", std::nullopt},
      {"/etc/passwd", std::nullopt},
  };
  for (const Case& c : cases) {
    auto found = assets.find(c.path);
    if (c.content_type) {
      // Stops the test before found is dereferenced without a value.
      ASSERT_TRUE(found.has_value()) << c.path;
      EXPECT_EQ(found->content_type, *c.content_type) << c.path;
    } else {
      ASSERT_FALSE(found.has_value()) << c.path;
      EXPECT_EQ(found.error(), AssetLookupError::not_found) << c.path;
    }
  }
  EXPECT_EQ(assets.find("/index.html")->bytes, "<!doctype html><p>hi</p>");
}

TEST_F(PageAssetsLookup, BadStoredBytesAreReportedNotServed) {
  EXPECT_EQ(assets.find("/assets/broken.css").error(), AssetLookupError::corrupt);
  // A stream longer than its recorded size is as wrong as a broken one.
  EXPECT_EQ(assets.find("/assets/longer.js").error(), AssetLookupError::corrupt);
}

TEST_F(PageAssetsLookup, InlineScriptHashesArePerPage) {
  // This page is in the map with an empty list, while the next one is not in the map at all. Both
  // must give an empty span rather than an error.
  EXPECT_TRUE(assets.inline_script_hashes("/index.html").empty());
  EXPECT_TRUE(assets.inline_script_hashes("/missing.html").empty());
  ASSERT_EQ(assets.script_hashes().size(), 1u);
}

TEST(EmbeddedPageAssets, IndexNamesOnlyEmbeddedFiles) {
  const PageAssets assets = embedded_page_assets();
  auto index = assets.find("/index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_TRUE(index->content_type.starts_with("text/html"));
  EXPECT_TRUE(assets.inline_script_hashes("/index.html").empty());

  // Every script and style the page names resolves to an embedded file, and
  // the page carries no inline script.
  const std::regex reference(R"re((?:src|href)="([^"]+)")re");
  int references = 0;
  for (auto it = std::sregex_iterator(index->bytes.begin(), index->bytes.end(), reference);
       it != std::sregex_iterator(); ++it) {
    // Capture group 1 is the text between the quotes, without the attribute name.
    const std::string path = (*it)[1];
    EXPECT_TRUE(assets.find(path).has_value()) << path;
    ++references;
  }
  // Keeps the loop above from passing merely because the pattern matched nothing.
  EXPECT_GE(references, 2);
  // The negative lookahead rejects tags having src= before their closing bracket, so a match means
  // a script tag with no source.
  EXPECT_FALSE(std::regex_search(index->bytes, std::regex(R"(<script(?![^>]*\bsrc=)[^>]*>)")));
  // Covers files the index does not mention, by unpacking each one to its recorded size.
  for (const PageAsset& asset : assets.entries()) {
    EXPECT_TRUE(assets.find(asset.path).has_value()) << asset.path << " does not unpack";
  }
}

}  // namespace
}  // namespace zembo::config
