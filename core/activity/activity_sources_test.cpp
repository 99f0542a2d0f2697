/*
 * Checks how an observed program or browser page becomes a source row: the identity it gets, the
 * category rules give it, and how its title is hashed and encrypted. Many checks resolve an input
 * and then look at the stored row by SQL. Titled inputs depend on two keys, a hashing key kept in
 * the store and a per-user key file that protects it, so the later tests swap or spoil that file
 * and check that a refusal writes nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/activity/activity_store_for_tests.h"
#include "core/activity/identity_key.h"
#include "core/protect/data_protection.h"
#include "core/protect/user_key_file.h"

namespace zembo {
namespace {

using testing::read_file_bytes;

ActivitySourceInput application(std::string executable, std::string name) {
  return {std::move(executable), std::move(name), std::nullopt, std::nullopt, ActivitySourceKind::application};
}

ActivitySourceInput browser(std::optional<std::string> domain, std::optional<std::string> title) {
  return {"chrome.exe", "Google Chrome", std::move(domain), std::move(title), ActivitySourceKind::browser};
}

class ActivitySourcesTest : public testing::ActivityStoreTest {
 protected:
  // A failure is recorded and the test goes on with an empty source, so its later checks may fail
  // as well.
  ResolvedSource resolve(const ActivitySourceInput& input) {
    auto resolved = store_.resolve_source(input);
    EXPECT_TRUE(resolved) << resolved.error().display_text();
    return resolved.value_or(ResolvedSource{});
  }

  // The kind is 'browser' even for program rules; the lookup compares only the matcher, so this
  // has no effect on the category found.
  void add_rule(const std::string& matcher, const std::string& category) {
    sql(store_,
        "INSERT INTO classification_rules (source_kind, matcher, display_name, category, created_at_ms) "
        "VALUES ('browser', ?, ?, ?, 0)",
        matcher, matcher, category);
  }

  // Joining with || gives NULL as soon as one part is NULL, hence the ifnull around the nullable
  // columns. The encrypted title is left out.
  std::string row_of(std::int64_t id) {
    return scalar(
        store_,
        "SELECT kind || '|' || identity_key || '|' || ifnull(executable, 'NULL') || '|' || display_name || "
        "'|' || ifnull(domain, 'NULL') || '|' || ifnull(title_hash, 'NULL') FROM activity_sources WHERE id = ?",
        id);
  }

  ActivityRepository store_ = open_store();
};

// The identity trims and lowercases the executable, while the stored column is only lowercased,
// which is why its blanks remain. The second resolve meets the same identity, so the upsert
// changes the name alone.
TEST_F(ActivitySourcesTest, ApplicationRowKeepsItsFirstValuesAndFollowsTheName) {
  const ResolvedSource first = resolve(application("  Code.EXE ", "Visual Studio Code"));
  EXPECT_EQ(first.identity_key, "app:code.exe");
  EXPECT_EQ(first.category, std::nullopt);
  EXPECT_EQ(row_of(first.id), "application|app:code.exe|  code.exe |Visual Studio Code|NULL|NULL");

  const ResolvedSource again = resolve(application("CODE.exe", "Code - Insiders"));
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(row_of(first.id), "application|app:code.exe|  code.exe |Code - Insiders|NULL|NULL");
}

TEST_F(ActivitySourcesTest, RulesGiveTheCategoryExactIdentityFirst) {
  add_rule("app:slack.exe", "distraction");
  add_rule("app:odd.exe", "Distraction");  // not one of the four texts
  EXPECT_EQ(resolve(application("slack.exe", "Slack")).category, ActivityCategory::distraction);
  // The rule is found, but its text does not parse, and that counts as no category, not as an
  // error.
  EXPECT_EQ(resolve(application("odd.exe", "Odd")).category, std::nullopt);
  EXPECT_EQ(resolve(application("other.exe", "Other")).category, std::nullopt);

  add_rule("browser-domain:docs.rs", "productive");
  const ResolvedSource by_domain = resolve(browser(" WWW.docs.rs. ", "Serde"));
  EXPECT_EQ(by_domain.category, std::nullopt) << "the capital prefix stays, so the domain differs";
  const ResolvedSource docs = resolve(browser("www.docs.rs", "Serde"));
  EXPECT_EQ(docs.category, ActivityCategory::productive);
  // This rule names the exact page, so it beats the domain rule: productive turns into break. The
  // same title is needed below to reach the same identity.
  add_rule(docs.identity_key, "break");
  EXPECT_EQ(resolve(browser("www.docs.rs", "Serde")).category, ActivityCategory::break_);
}

TEST_F(ActivitySourcesTest, BrowserWithoutDomainOrTitle) {
  const ResolvedSource resolved = resolve(browser(std::nullopt, std::nullopt));
  EXPECT_EQ(resolved.identity_key, "browser:unknown:untitled");
  EXPECT_EQ(row_of(resolved.id), "browser|browser:unknown:untitled|chrome.exe|Google Chrome|NULL|NULL");
  EXPECT_EQ(resolve(browser("...", std::nullopt)).id, resolved.id) << "a domain of dots is no domain";
}

TEST_F(ActivitySourcesTest, TitlesAreHashedWithOneStableKeyAndStoredOnlyProtected) {
  const ResolvedSource mail = resolve(browser("mail.example", "Inbox (3) - Mail"));
  EXPECT_EQ(count(store_, "activity_metadata WHERE key = 'identity_key'"), 1);
  // The hex() call gives the protected key as text, so the stored bytes themselves can be compared
  // after the restart.
  const std::string key_blob = scalar(store_, "SELECT hex(value) FROM activity_metadata WHERE key = 'identity_key'");

  // Same title up to case and blanks: same hash, so the same source.
  const ResolvedSource shouted = resolve(browser("mail.example", "  INBOX (3) - MAIL "));
  EXPECT_EQ(shouted.id, mail.id);
  // A restart (a new repository on the same file) reuses the key.
  const auto restarted = ActivityRepository::initialize(database_path());
  ASSERT_TRUE(restarted);
  EXPECT_EQ(restarted->resolve_source(browser("mail.example", "inbox (3) - mail"))->id, mail.id);
  EXPECT_EQ(scalar(store_, "SELECT hex(value) FROM activity_metadata WHERE key = 'identity_key'"), key_blob);

  {  // The stored title opens to exactly what was observed.
    // The title comes back as first observed, with its capitals, though two later resolutions
    // spelled it differently: the upsert leaves the encrypted title as it was.
    auto connection = connect(store_);
    auto title = connection.prepare("SELECT encrypted_title FROM activity_sources WHERE id = ?");
    ASSERT_TRUE(title && title->bind_all(mail.id) && title->step().value_or(false));
    EXPECT_EQ(protect::as_text(protect::unprotect_data(title->blob_at(0)).value()), "Inbox (3) - Mail");
  }

  // Two titles that differ only in case: one hash, two different ciphertexts.
  const ResolvedSource a = resolve({"x.exe", "X", std::nullopt, "Report", ActivitySourceKind::application});
  const ResolvedSource b = resolve({"y.exe", "Y", std::nullopt, "REPORT", ActivitySourceKind::application});
  // Different executables give two rows, so the hashes can be compared across them; within one
  // source the second title would not be stored at all.
  EXPECT_EQ(scalar(store_, "SELECT title_hash FROM activity_sources WHERE id = ?", a.id),
            scalar(store_, "SELECT title_hash FROM activity_sources WHERE id = ?", b.id));
  EXPECT_NE(scalar(store_, "SELECT hex(encrypted_title) FROM activity_sources WHERE id = ?", a.id),
            scalar(store_, "SELECT hex(encrypted_title) FROM activity_sources WHERE id = ?", b.id));
}

TEST_F(ActivitySourcesTest, NeitherTheClearKeyNorTheClearTitleReachesTheFile) {
  const std::string title = "Confidential merger plan - Draft 7";
  resolve(browser("docs.example", title));
  auto connection = connect(store_);
  // The stored key is protected, so the clear form to search for has to come from loading it.
  const auto key = load_or_create_identity_key(connection);
  ASSERT_TRUE(key);
  ASSERT_EQ(key->size(), 32u);
  const std::string user_key = read_file_bytes(*protect::user_key_file_path());
  ASSERT_EQ(user_key.size(), 32u);

  const std::string file = read_file_bytes(database_path());
  EXPECT_EQ(file.find(title), std::string::npos);
  EXPECT_EQ(file.find(protect::as_text(*key)), std::string::npos);
  EXPECT_EQ(file.find(user_key), std::string::npos);
  EXPECT_EQ(file.find("Confidential"), std::string::npos);
}

TEST_F(ActivitySourcesTest, AKeyOfAnotherUserStopsTitledResolutionWithoutWriting) {
  // This first titled input makes the hashing key and protects it with the current user's key
  // file.
  resolve(browser("docs.example", "Plan"));
  const std::int64_t sources = count(store_, "activity_sources");
  {
    testing::ScratchFolder elsewhere;
    testing::ScopedConfigHome other_user(elsewhere.path());
    // The stored hashing key must be opened before the title can be hashed, and this user's key
    // cannot do that, so the call ends before the insert.
    const auto refused = store_.resolve_source(browser("mail.example", "Inbox"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ActivityError::Kind::data);
    EXPECT_TRUE(refused.error().display_text().starts_with("Activity data error: DPAPI decryption failed: "))
        << refused.error().display_text();
  }
  EXPECT_EQ(count(store_, "activity_sources"), sources);
}

TEST_F(ActivitySourcesTest, AFailedFirstResolutionKeepsNoKeyAndNoRow) {
  const auto path = protect::user_key_file_path();
  // Protecting anything creates the user key file, which chmod then opens to group and others for
  // reading; such a file is refused.
  ASSERT_TRUE(path && protect::protect_data(protect::as_bytes("make the key")));
  ASSERT_EQ(::chmod(path->c_str(), 0644), 0);
  const std::int64_t sources = count(store_, "activity_sources");
  const auto refused = store_.resolve_source(browser("docs.example", "Plan"));
  ASSERT_FALSE(refused);
  // Encryption fails here, not decryption as with another user's key, because the store has no
  // hashing key yet and a new one must be sealed first.
  EXPECT_TRUE(refused.error().display_text().starts_with("Activity data error: DPAPI encryption failed: "))
      << refused.error().display_text();
  // The key and the row belong to one transaction, so the failure leaves neither.
  EXPECT_EQ(count(store_, "activity_metadata WHERE key = 'identity_key'"), 0);
  EXPECT_EQ(count(store_, "activity_sources"), sources);
}

// Programs carry no title, so they never need the hashing key nor the
// per-user key file that protects it.
TEST_F(ActivitySourcesTest, ProgramsResolveWithoutThePerUserKey) {
  const ResolvedSource first = resolve(application("code.exe", "Code"));
  EXPECT_EQ(count(store_, "activity_metadata WHERE key = 'identity_key'"), 0);
  EXPECT_FALSE(std::filesystem::exists(*protect::user_key_file_path())) << "no key file is made for a program";

  resolve(browser("docs.example", "Plan"));  // the store now holds a protected hashing key
  ASSERT_EQ(count(store_, "activity_metadata WHERE key = 'identity_key'"), 1);
  testing::ScratchFolder cleaned_home;
  // The folder named here does not exist, so the check further down can tell that resolving
  // programs creates nothing in it.
  testing::ScopedConfigHome key_gone(cleaned_home.path() / "config");
  const auto again = store_.resolve_source(application("code.exe", "Code"));
  ASSERT_TRUE(again) << again.error().display_text();
  EXPECT_EQ(again->id, first.id);
  const auto other = store_.resolve_source(application("slack.exe", "Slack"));
  ASSERT_TRUE(other) << other.error().display_text();
  EXPECT_EQ(other->identity_key, "app:slack.exe");
  EXPECT_FALSE(std::filesystem::exists(cleaned_home.path() / "config"));

  const auto titled = store_.resolve_source(browser("docs.example", "Plan"));
  ASSERT_FALSE(titled) << "a title still needs the key that hashed the others";
  EXPECT_TRUE(titled.error().display_text().starts_with("Activity data error: DPAPI decryption failed: "))
      << titled.error().display_text();
}

}  // namespace
}  // namespace zembo
