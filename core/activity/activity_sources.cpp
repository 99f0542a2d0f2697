// Resolving an observed source to its row, with protected titles and the
// rule lookup.

#include "core/activity/activity_repository.h"
#include "core/activity/identity_key.h"
#include "core/activity/source_identity.h"
#include "core/activity/sqlite_transaction.h"
#include "core/protect/data_protection.h"

namespace zembo {
namespace {

// The category text of the rule whose matcher is exactly `matcher`.
ActivityResult<std::optional<std::string>> rule_category(SqliteConnection& connection, const std::string& matcher) {
  auto row = connection.query_first("SELECT category FROM classification_rules WHERE matcher = ?", matcher);
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::optional<std::string>{};
  return (*row)->optional_text_at(0);
}

struct SourceRow {
  std::string identity;
  std::int64_t id = 0;
  std::optional<std::string> category_text;
};

ActivityResult<SourceRow> resolve_in_transaction(SqliteConnection& connection, const ActivitySourceInput& input) {
  const std::optional<std::string> domain = input.domain ? normalize_domain(*input.domain) : std::nullopt;
  std::optional<std::string> title_hash;
  std::optional<protect::Bytes> protected_title;
  // Only a title needs the hashing key, and the key needs the per-user key
  // file: programs are still tracked when that file is gone (a restored or
  // copied data folder, a cleaned home).
  if (input.title) {
    auto key = load_or_create_identity_key(connection);
    if (!key) return std::unexpected(std::move(key.error()));
    title_hash = keyed_hash(*key, *input.title);
    auto sealed = protect::protect_data(protect::as_bytes(*input.title));
    if (!sealed) return std::unexpected(ActivityError::data(sealed.error()));
    protected_title = std::move(*sealed);
  }
  SourceRow source{source_identity(input, domain, title_hash), 0, std::nullopt};

  // A known identity keeps what its first insert stored, except the name.
  if (auto upserted =
          connection.execute("INSERT INTO activity_sources "
                             "(kind, identity_key, executable, display_name, domain, encrypted_title, title_hash) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?) "
                             "ON CONFLICT(identity_key) DO UPDATE SET display_name = excluded.display_name",
                             source_kind_text(input.kind), source.identity, ascii_lower(input.executable),
                             source_display_name(input, domain), domain, protected_title, title_hash);
      !upserted) {
    return std::unexpected(std::move(upserted.error()));
  }

  auto row = connection.query_first("SELECT id FROM activity_sources WHERE identity_key = ?", source.identity);
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(ActivityError::database("the source row vanished after its upsert"));
  source.id = (*row)->int64_at(0);

  // An exact identity rule wins over a domain-wide one.
  auto category = rule_category(connection, source.identity);
  if (!category) return std::unexpected(std::move(category.error()));
  if (!*category && input.kind == ActivitySourceKind::browser && domain) {
    category = rule_category(connection, std::string(kBrowserDomainMatcherPrefix) + *domain);
    if (!category) return std::unexpected(std::move(category.error()));
  }
  source.category_text = std::move(*category);
  return source;
}

}  // namespace

ActivityResult<ResolvedSource> ActivityRepository::resolve_source(const ActivitySourceInput& input) const {
  auto connection = connect();
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto source = run_in_transaction(*connection, [&] { return resolve_in_transaction(*connection, input); });
  if (!source) return std::unexpected(std::move(source.error()));
  std::optional<ActivityCategory> category;
  if (source->category_text) category = parse_activity_category(*source->category_text);
  return ResolvedSource{std::move(source->identity), source->id, category};
}

}  // namespace zembo
