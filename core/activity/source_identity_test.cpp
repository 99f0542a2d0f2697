#include "core/activity/source_identity.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/activity/uuid_v4.h"

namespace zembo {
namespace {

TEST(NormalizeDomain, TrimsDotsAndLeadingWwwBeforeLowerCasing) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"example.com", "example.com"},
      {"  Example.COM..  ", "example.com"},
      {"www.example.com", "example.com"},
      {"www.www.example.com", "example.com"},
      {" WWW.Example.com. ", "www.example.com"},  // the prefix test is case-sensitive
      {"\u00a0www.docs.rs\u3000", "docs.rs"},     // Unicode white space is trimmed too
      {"Bücher.DE", "b\u00fccher.de"},            // only ASCII letters are lowered
      {"...", std::nullopt},
      {"   ", std::nullopt},
      {"www.", "www"},  // the trailing dot goes first, so no prefix is left
      {"", std::nullopt},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(normalize_domain(given), expected) << '"' << given << '"';
}

ActivitySourceInput input(ActivitySourceKind kind, std::string executable, std::string name = "Name") {
  return {std::move(executable), std::move(name), std::nullopt, std::nullopt, kind};
}

TEST(SourceIdentity, FollowsTheKind) {
  EXPECT_EQ(source_identity(input(ActivitySourceKind::application, "  Code.EXE "), std::nullopt, std::nullopt),
            "app:code.exe");
  EXPECT_EQ(source_identity(input(ActivitySourceKind::system, "LockApp.exe"), "ignored.org", "hash"),
            "app:lockapp.exe");
  EXPECT_EQ(source_identity(input(ActivitySourceKind::browser, "chrome.exe"), std::nullopt, std::nullopt),
            "browser:unknown:untitled");
  EXPECT_EQ(source_identity(input(ActivitySourceKind::browser, "chrome.exe"), "docs.rs", "ab12"),
            "browser:docs.rs:ab12");
  EXPECT_EQ(source_identity(input(ActivitySourceKind::browser, "chrome.exe"), std::nullopt, "ab12"),
            "browser:unknown:ab12");

  EXPECT_EQ(source_display_name(input(ActivitySourceKind::application, "code.exe", " Visual Code "), std::nullopt),
            " Visual Code ");
  EXPECT_EQ(source_display_name(input(ActivitySourceKind::browser, "chrome.exe"), std::nullopt), "Google Chrome");
  EXPECT_EQ(source_display_name(input(ActivitySourceKind::browser, "chrome.exe"), "docs.rs"), "docs.rs");
}

TEST(KeyedHash, IgnoresCaseAndSurroundingBlanksButNotTheKey) {
  const std::vector<std::uint8_t> key(32, 0x5a);
  const std::vector<std::uint8_t> other_key(32, 0xa5);
  const std::string hash = keyed_hash(key, "Inbox \u2013 Mail");
  EXPECT_EQ(hash.size(), 64u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(keyed_hash(key, "  INBOX \u2013 MAIL\t"), hash);
  EXPECT_NE(keyed_hash(other_key, "Inbox \u2013 Mail"), hash);
  EXPECT_NE(keyed_hash(key, "Inbox"), hash);
  // Full Unicode lower-casing, not only ASCII.
  EXPECT_EQ(keyed_hash(key, "\u00c9COLE \u0394"), keyed_hash(key, "\u00e9cole \u03b4"));
}

TEST(UuidV4, HasVersionAndVariantBitsAndItsTextForm) {
  const auto uuid = random_uuid_v4();
  ASSERT_TRUE(uuid);
  EXPECT_EQ((*uuid)[6] >> 4, 4);
  EXPECT_EQ((*uuid)[8] >> 6, 2);
  EXPECT_NE(random_uuid_v4(), uuid);
  const UuidBytes fixed{0x0f, 0x8f, 0xad, 0x5b, 0xd9, 0xcb, 0x46, 0x9f, 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e};
  EXPECT_EQ(uuid_text(fixed), "0f8fad5b-d9cb-469f-a165-70867728950e");
}

}  // namespace
}  // namespace zembo
