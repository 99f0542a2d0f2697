/*
 * Checks the policy text and how the script directive is joined to it, then recomputes the
 * embedded bundle's hash with OpenSSL. That last check ties the hash stored by the page build to
 * the bytes PageAssets unpacks.
 */
#include "config/content_security_policy.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "config/embedded_page_assets.h"

namespace zembo::config {
namespace {

// Hashes the bytes and wraps the base64 digest as a policy source. A SHA-256 digest of 32 bytes
// encodes to 44 characters, so 64 leaves room for the terminating zero EVP_EncodeBlock also
// writes.
std::string sha256_source(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string encoded(64, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(length));
  // The returned count excludes that zero, so this trims the string to the 44 characters.
  encoded.resize(static_cast<std::size_t>(written));
  return "'sha256-" + encoded + "'";
}

TEST(ContentSecurityPolicy, ComposesTheScriptDirective) {
  struct Case {
    std::vector<std::string> page_wide, inline_hashes;
    std::string_view script_directive;
  };
  const Case cases[] = {
      {{}, {}, "script-src 'self'"},
      {{"'sha256-A'"}, {}, "script-src 'self' 'sha256-A'"},
      {{"'sha256-A'"}, {"'sha256-B'", "'sha256-C'"}, "script-src 'self' 'sha256-A' 'sha256-B' 'sha256-C'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_security_policy(security_policy, c.page_wide, c.inline_hashes),
              std::string(security_policy) + "; " + std::string(c.script_directive));
  }
}

TEST(ContentSecurityPolicy, PolicyTextIsFixed) {
  EXPECT_EQ(security_policy,
            "default-src 'self'; img-src 'self' asset: data:; style-src 'self' 'unsafe-inline'; "
            "connect-src ipc: " +
                std::string(message_passing_origin));
  // page_security_policy appends this directive itself, and browsers ignore a repeated one.
  EXPECT_EQ(security_policy.find("script-src"), std::string_view::npos);
}

TEST(ContentSecurityPolicy, HashIsTheEmbeddedBundles) {
  const PageAssets assets = embedded_page_assets();
  std::vector<std::string> recomputed;
  for (const PageAsset& asset : assets.entries()) {
    if (asset.content_type.starts_with("text/javascript")) {
      recomputed.push_back(sha256_source(assets.find(asset.path)->bytes));
    }
  }
  ASSERT_EQ(recomputed.size(), 1u) << "one script bundle";
  ASSERT_EQ(assets.script_hashes().size(), 1u);
  EXPECT_EQ(assets.script_hashes()[0], recomputed[0]);
  // 8 characters of "'sha256-", 44 of base64 and the closing quote make 53.
  EXPECT_EQ(assets.script_hashes()[0].size(), 53u);
}

}  // namespace
}  // namespace zembo::config
