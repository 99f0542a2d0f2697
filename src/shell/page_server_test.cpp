#include "src/shell/page_server.h"

#include <gtest/gtest.h>

#include "config/testing/pack_brotli.h"

#include "config/content_security_policy.h"

namespace zembo::shell {
namespace {

using config::testing::pack_brotli;

TEST(PageServer, ServesExactPathsWithTypeAndPolicy) {
  const auto html = pack_brotli("<p>page</p>");
  const auto script = pack_brotli("export {}");
  const config::PageAssets assets({{"/index.html", "text/html; charset=utf-8", html, 11},
                                   {"/assets/index-Q1.js", "text/javascript; charset=utf-8", script, 9}},
                                  {"'sha256-BUNDLE'"}, {{"/index.html", {}}});
  const std::string policy = std::string(config::security_policy) + "; script-src 'self' 'sha256-BUNDLE'";

  struct Case {
    std::string_view url;
    int status;
    std::string_view content_type;
  };
  const Case cases[] = {
      {"zembo://app/index.html", 200, "text/html; charset=utf-8"},
      {"zembo://app/index.html#/settings", 200, "text/html; charset=utf-8"},
      {"zembo://app/index.html?primary=1#/overlay", 200, "text/html; charset=utf-8"},
      {"zembo://app/assets/index-Q1.js", 200, "text/javascript; charset=utf-8"},
      {"zembo://app/", 404, "text/plain; charset=utf-8"},
      {"zembo://app/assets/index-Z9.js", 404, "text/plain; charset=utf-8"},
      {"zembo://app/../index.html", 404, "text/plain; charset=utf-8"},
      {"zembo://app/%69ndex.html", 404, "text/plain; charset=utf-8"},
      {"zembo://ipc/index.html", 404, "text/plain; charset=utf-8"},
      {"zembo://other/index.html", 404, "text/plain; charset=utf-8"},
      {"file:///etc/passwd", 404, "text/plain; charset=utf-8"},
  };
  for (const Case& c : cases) {
    const PageResponse response = serve_page_request(assets, config::security_policy, c.url);
    EXPECT_EQ(response.status, c.status) << c.url;
    EXPECT_EQ(response.content_type, c.content_type) << c.url;
    EXPECT_TRUE(response.security_policy.starts_with(config::security_policy)) << c.url;
    if (c.status == 200) {
      EXPECT_EQ(response.security_policy, policy) << c.url;
    }
  }
  EXPECT_EQ(serve_page_request(assets, config::security_policy, "zembo://app/index.html").body, "<p>page</p>");
}

TEST(PageServer, PageAddressesBecomeLocalUrls) {
  EXPECT_EQ(page_url("index.html#/quick"), "zembo://app/index.html#/quick");
  EXPECT_EQ(page_url("/index.html#/overlay?primary=1"), "zembo://app/index.html#/overlay?primary=1");
  EXPECT_TRUE(is_local_page_url("zembo://app/index.html"));
  EXPECT_FALSE(is_local_page_url("zembo://application/index.html"));
  EXPECT_FALSE(is_local_page_url("http://127.0.0.1/"));
  EXPECT_EQ(page_origin_of(config::application_config({})), "zembo://app");
}

// A development build loads from its page development server and counts
// that origin, and nothing that merely begins like it, as its own.
TEST(PageServer, ADevelopmentBuildsPagesComeFromItsServerAlone) {
  const config::ApplicationConfig development = config::development_application_config("http://127.0.0.1:5173");
  const std::string_view origin = page_origin_of(development);
  EXPECT_EQ(origin, "http://127.0.0.1:5173");
  EXPECT_EQ(page_url("index.html#/quick", origin), "http://127.0.0.1:5173/index.html#/quick");
  EXPECT_EQ(page_url("/index.html#/overlay?primary=0", origin), "http://127.0.0.1:5173/index.html#/overlay?primary=0");

  struct Case {
    std::string_view url;
    bool local;
  };
  const Case cases[] = {
      {"http://127.0.0.1:5173/index.html#/quick", true},
      {"http://127.0.0.1:5173/src/main.jsx", true},
      {"http://127.0.0.1:5173", false},
      {"http://127.0.0.1:51730/index.html", false},
      {"http://127.0.0.1:517/index.html", false},
      {"http://127.0.0.1:5173.example.com/index.html", false},
      {"http://127.0.0.1:5173@example.com/index.html", false},
      {"https://127.0.0.1:5173/index.html", false},
      {"http://localhost:5173/index.html", false},
      {"zembo://app/index.html", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_local_page_url(c.url, origin), c.local) << c.url;
}

}  // namespace
}  // namespace zembo::shell
