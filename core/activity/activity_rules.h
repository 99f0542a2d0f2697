#pragma once

#include <cstdint>

#include "core/activity/activity_repository.h"

namespace zembo {

// Stores a rule made from the source, on the caller's connection and inside
// its transaction. A rule already stored for the same matcher keeps its id,
// kind, name and creation time and takes the new category and scope.
ActivityResult<void> save_rule_for_source(SqliteConnection& connection, std::int64_t source_id,
                                          ActivityCategory category, bool domain_wide, std::int64_t now_ms);

}  // namespace zembo
