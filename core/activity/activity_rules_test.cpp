/*
 * Checks how classification rules are made from sources, replaced, listed and deleted, going
 * through the repository and reading back with rules() or plain SQL. Much rests on the matcher: it
 * decides whether a save adds a rule or changes an existing one. The listing is newest first, and
 * several tests use that order to find the rule they have just saved.
 */
#include "core/activity/activity_rules.h"

#include <gtest/gtest.h>

#include "core/activity/activity_store_for_tests.h"

namespace zembo {
namespace {

class ActivityRulesTest : public testing::ActivityStoreTest {
 protected:
  std::vector<ClassificationRule> listed() {
    auto rules = store_.rules();
    EXPECT_TRUE(rules) << rules.error().display_text();
    return rules.value_or(std::vector<ClassificationRule>{});
  }

  // Passing no domain or title makes a browser source that lacks them, which is what leads to the
  // "unknown" matcher.
  std::int64_t browser_source(std::optional<std::string> domain, std::optional<std::string> title) {
    auto source = store_.resolve_source(
        {"firefox.exe", "Firefox", std::move(domain), std::move(title), ActivitySourceKind::browser});
    EXPECT_TRUE(source) << source.error().display_text();
    // A failed resolve returns 0 after the EXPECT has recorded it.
    return source ? source->id : 0;
  }

  ActivityRepository store_ = open_store();
};

TEST_F(ActivityRulesTest, MatcherIsTheIdentityOrTheDomainForDomainWideBrowserRules) {
  const std::int64_t app = add_source(store_, "app:code.exe");
  const std::int64_t page = browser_source("news.example", "Front page");
  const std::int64_t untitled = browser_source(std::nullopt, std::nullopt);
  // The key is read from the row, so the test does not depend on how a page's identity is
  // composed.
  const std::string page_identity = scalar(store_, "SELECT identity_key FROM activity_sources WHERE id = ?", page);
  const struct {
    std::int64_t source;
    bool domain_wide;
    std::string matcher;
  } cases[] = {
      {app, true, "app:code.exe"},  // only browser rules can cover a domain
      {page, false, page_identity},
      {page, true, "browser-domain:news.example"},
      {untitled, true, "browser-domain:unknown"},
  };
  // Each save gets a later time, 101 to 104, so the rule just stored is always at the front of the
  // list.
  std::int64_t now = 100;
  for (const auto& c : cases) {
    ASSERT_TRUE(store_.save_rule(c.source, ActivityCategory::distraction, c.domain_wide, ++now));
    const auto rules = listed();
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(rules.front().matcher, c.matcher);
    EXPECT_EQ(rules.front().domain_wide, c.domain_wide) << c.matcher;
    EXPECT_EQ(rules.front().created_at_epoch_ms, now);
  }
  // Saving page twice, once for itself and once for its domain, makes two rules because the
  // matchers differ.
  EXPECT_EQ(listed().size(), std::size(cases));
  EXPECT_EQ(listed().front().display_name,
            scalar(store_, "SELECT display_name FROM activity_sources WHERE id = ?", untitled));
  EXPECT_EQ(listed().front().source_kind, ActivitySourceKind::browser);
}

TEST_F(ActivityRulesTest, SavingTheSameMatcherAgainChangesOnlyCategoryAndScope) {
  const std::int64_t app = add_source(store_, "app:code.exe");
  ASSERT_TRUE(store_.save_rule(app, ActivityCategory::productive, false, 10));
  // Changing the source between the saves shows that the second one does not copy the new name and
  // kind into the rule. Its identity key is unchanged, so the matcher still conflicts.
  sql(store_, "UPDATE activity_sources SET display_name = 'Renamed', kind = 'system' WHERE id = ?", app);
  ASSERT_TRUE(store_.save_rule(app, ActivityCategory::break_, true, 20));
  const auto rules = listed();
  ASSERT_EQ(rules.size(), 1u);
  // Creation time stays 10 although the second save passed 20.
  EXPECT_EQ(rules[0], (ClassificationRule{rules[0].id, ActivitySourceKind::application, "app:code.exe", "app:code.exe",
                                          ActivityCategory::break_, true, 10}));
}

TEST_F(ActivityRulesTest, ListIsNewestFirstAndReadsOddStoredTextsLeniently) {
  EXPECT_TRUE(listed().empty());
  // Direct SQL is needed to store texts that save_rule would not write. The times 1, 3 and 2
  // differ from the insertion order, so the expected list is b, c, a.
  sql(store_,
      "INSERT INTO classification_rules (source_kind, matcher, display_name, category, domain_wide, created_at_ms) "
      "VALUES ('application', 'a', 'A', 'productive', 0, 1), ('browser', 'b', 'B', 'Productive', 7, 3), "
      "('gadget', 'c', 'C', 'neutral', 0, 2)");
  const auto rules = listed();
  ASSERT_EQ(rules.size(), 3u);
  // "Productive" with a capital reads as neutral, and the scope 7 reads as true.
  EXPECT_EQ(rules[0], (ClassificationRule{rules[0].id, ActivitySourceKind::browser, "b", "B", ActivityCategory::neutral,
                                          true, 3}));
  EXPECT_EQ(rules[1].matcher, "c");
  EXPECT_EQ(rules[1].source_kind, ActivitySourceKind::application);
  EXPECT_EQ(rules[2].matcher, "a");
  EXPECT_EQ(rules[2].category, ActivityCategory::productive);
}

TEST_F(ActivityRulesTest, DeletingTakesOneRuleAndAnUnknownIdIsNoError) {
  const std::int64_t first = add_source(store_, "app:one.exe");
  const std::int64_t second = add_source(store_, "app:two.exe");
  ASSERT_TRUE(store_.save_rule(first, ActivityCategory::neutral, false, 1));
  ASSERT_TRUE(store_.save_rule(second, ActivityCategory::neutral, false, 2));
  // The back of the list is the oldest rule, the one saved at time 1, so app:two.exe has to
  // remain.
  ASSERT_TRUE(store_.delete_rule(listed().back().id));
  ASSERT_EQ(listed().size(), 1u);
  EXPECT_EQ(listed()[0].matcher, "app:two.exe");
  EXPECT_TRUE(store_.delete_rule(424242));
  EXPECT_EQ(listed().size(), 1u);
}

TEST_F(ActivityRulesTest, AnUnknownSourceIsAQueryWithoutRowsAndStoresNothing) {
  const auto refused = store_.save_rule(77, ActivityCategory::neutral, false, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display_text(), "Activity database error: Query returned no rows");
  // The source is looked up before the insert, so the refusal leaves the table empty.
  EXPECT_EQ(count(store_, "classification_rules"), 0);
}

}  // namespace
}  // namespace zembo
