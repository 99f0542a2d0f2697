// Classification rules learned from reviews: storing, listing, deleting.

#include "core/activity/activity_rules.h"

#include "core/activity/source_identity.h"
#include "core/activity/sqlite_transaction.h"

namespace zembo {
namespace {

// Every text but the three others, "neutral" included, reads as neutral, so
// a rule always has a category.
ActivityCategory rule_category(const std::string& text) {
  // The parser accepts only exact texts, so a stored "Productive" gives no category and ends up
  // neutral.
  const auto category = parse_activity_category(text);
  return category.value_or(ActivityCategory::neutral);
}

// Columns are read by position, so their order must match the SELECT in rules(). An unknown kind
// reads as application, and any nonzero scope counts as domain-wide.
ClassificationRule read_rule(const SqliteStatement& row) {
  return ClassificationRule{
      row.int64_at(0),
      parse_source_kind(row.text_at(1)).value_or(ActivitySourceKind::application),
      row.text_at(2),
      row.text_at(3),
      rule_category(row.text_at(4)),
      row.int64_at(5) != 0,
      row.int64_at(6),
  };
}

}  // namespace

ActivityResult<void> save_rule_for_source(SqliteConnection& connection, std::int64_t source_id,
                                          ActivityCategory category, bool domain_wide, std::int64_t now_ms) {
  auto row =
      connection.query_first("SELECT kind, identity_key, display_name, domain FROM activity_sources WHERE id = ?",
                             source_id);
  // A failed query and a query that finds no source are separate cases; the second becomes an
  // error here, before anything is written.
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(ActivityError::database("Query returned no rows"));
  const std::string kind = (*row)->text_at(0);
  const std::string display_name = (*row)->text_at(2);
  std::string matcher = (*row)->text_at(1);
  // Other kinds keep their identity as matcher even when domain_wide is set. A browser source on
  // news.example gives "browser-domain:news.example"; those without a domain all share the matcher
  // ending in "unknown", and so one rule.
  if (domain_wide && kind == "browser") {
    matcher = std::string(kBrowserDomainMatcherPrefix) + (*row)->optional_text_at(3).value_or("unknown");
  }
  (*row)->reset();  // the source is read: end the statement before writing

  // The conflict clause relies on matcher being unique. It updates two columns only, so now_ms has
  // no effect on a rule that already exists.
  return connection.execute(
      "INSERT INTO classification_rules "
      "(source_kind, matcher, display_name, category, domain_wide, created_at_ms) VALUES (?, ?, ?, ?, ?, ?) "
      "ON CONFLICT(matcher) DO UPDATE SET category = excluded.category, domain_wide = excluded.domain_wide",
      kind, matcher, display_name, category_text(category), domain_wide, now_ms);
}

ActivityResult<void> ActivityRepository::save_rule(std::int64_t source_id, ActivityCategory category, bool domain_wide,
                                                   std::int64_t now_ms) const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  // Reading the source and writing the rule share one transaction. The function called here starts
  // none itself, so other callers can include it in theirs.
  return run_in_transaction(*connection, [&] {
    return save_rule_for_source(*connection, source_id, category, domain_wide, now_ms);
  });
}

ActivityResult<std::vector<ClassificationRule>> ActivityRepository::rules() const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  // The column order is what read_rule() expects; change both together.
  auto statement = connection->prepare(
      "SELECT id, source_kind, matcher, display_name, category, domain_wide, created_at_ms "
      "FROM classification_rules ORDER BY created_at_ms DESC");
  if (!statement) return std::unexpected(std::move(statement.error()));
  std::vector<ClassificationRule> rules;
  auto read = statement->for_each_row([&](const SqliteStatement& row) { rules.push_back(read_rule(row)); });
  // Rows may already be collected when reading fails; the partial list is dropped and only the
  // error returned.
  if (!read) return std::unexpected(std::move(read.error()));
  return rules;
}

ActivityResult<void> ActivityRepository::delete_rule(std::int64_t rule_id) const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  // An id that matches no rule deletes nothing and still counts as success.
  return connection->execute("DELETE FROM classification_rules WHERE id = ?", rule_id);
}

}  // namespace zembo
