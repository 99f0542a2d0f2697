#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/activity/activity_records.h"
#include "src/shell/app_handle.h"
#include "src/shell/result.h"
#include "src/state/zembo_state.h"

namespace zembo::commands {

// Reviews and classification rules. Command worker. The queries run on a
// copy of the repository with no lock held; every change runs under the
// activity lock and empties the engine's source cache before it is released,
// so the next observation takes the new category.

shell::Result<SessionReview> get_session_review(state::ZemboState& state, const std::string& session_id);

// Sends "review_status_changed" with the id as sent.
shell::Result<void> classify_activity(shell::AppHandle& app, state::ZemboState& state, const std::string& session_id,
                                      std::int64_t source_id, ActivityCategory category, bool use_next_time,
                                      bool domain_wide);

// Journals "activity_session_reviewed" with the number of classifications
// received, sends "review_status_changed" and the tracking state.
shell::Result<void> complete_session_review(shell::AppHandle& app, state::ZemboState& state,
                                            const std::string& session_id,
                                            const std::vector<SessionClassification>& classifications);

shell::Result<void> save_classification_rule(state::ZemboState& state, std::int64_t source_id,
                                             ActivityCategory category, bool domain_wide);
shell::Result<std::vector<ClassificationRule>> get_classification_rules(state::ZemboState& state);
shell::Result<void> delete_classification_rule(state::ZemboState& state, std::int64_t id);

// The repository (a path) copied under the activity lock, for work that runs
// without it.
shell::Result<ActivityRepository> repository_copy(state::ZemboState& state);

}  // namespace zembo::commands
