/*
 * Turns a scheduler event into the kind and JSON payload of its journal line. log_parts visits the
 * variant, and the overload for the held alternative picks the fields worth recording or returns
 * nullopt for no line. A new alternative needs an overload here, or std::visit does not compile.
 * The payload pairs are written in alphabetical key order.
 */
#include "core/scheduler/engine_event.h"

namespace zembo {
namespace {

using json::JsonValue;
using Parts = std::optional<EngineEvent::LogParts>;

Parts parts(std::string kind, JsonValue payload) { return EngineEvent::LogParts{std::move(kind), std::move(payload)}; }

struct ToLogParts {
  Parts operator()(const EngineEvent::WarningShown& e) const {
    // Only the id and name are recorded; the warning's texts, end time and covered breaks stay out
    // of the journal.
    return parts("break_warning", {{"breakId", e.warning.break_id}, {"name", e.warning.name}});
  }
  Parts operator()(const EngineEvent::BreakStarted& e) const {
    return parts("break_started",
                 {{"breakId", e.active_break.break_id}, {"durationSecs", e.active_break.duration_secs}});
  }
  Parts operator()(const EngineEvent::BreakCompleted& e) const {
    return parts("break_completed", {{"automatic", e.automatic}, {"breakId", e.break_id}});
  }
  Parts operator()(const EngineEvent::BreakSkipped& e) const {
    return parts("break_skipped", {{"breakId", e.break_id}});
  }
  Parts operator()(const EngineEvent::BreakSnoozed& e) const {
    return parts("break_snoozed", {{"breakId", e.break_id}, {"minutes", e.minutes}});
  }
  Parts operator()(const EngineEvent::BreakBundled& e) const {
    return parts("break_bundled", {{"breakId", e.break_id}, {"intoBreakId", e.into_break_id}});
  }
  Parts operator()(const EngineEvent::PriorityShieldStarted& e) const {
    return parts("priority_shield_started", {{"breakId", e.break_id}});
  }
  Parts operator()(const EngineEvent::PriorityShieldReleased& e) const {
    return parts("priority_shield_released", {{"breakId", e.break_id}});
  }
  Parts operator()(const EngineEvent::BreaksCovered& e) const {
    // Starting from an array keeps the payload's shape when nothing is covered: the value is then
    // [] and the key is still present. Otherwise the ids keep the order of the event's list.
    JsonValue covered = JsonValue::array();
    for (const auto& id : e.covered_break_ids) covered.push_back(id);
    return parts("breaks_covered", {{"breakId", e.break_id}, {"coveredBreakIds", std::move(covered)}});
  }
  Parts operator()(const EngineEvent::CloseWarning&) const { return std::nullopt; }
  Parts operator()(const EngineEvent::CloseOverlays&) const { return std::nullopt; }
  Parts operator()(const EngineEvent::AppPaused& e) const { return parts("app_paused", {{"label", e.label}}); }
  // There is nothing to record beyond the kind, so the payload is an empty object, {}.
  Parts operator()(const EngineEvent::AppResumed&) const { return parts("app_resumed", JsonValue::object()); }
};

}  // namespace

std::optional<EngineEvent::LogParts> EngineEvent::log_parts() const { return std::visit(ToLogParts{}, value); }

}  // namespace zembo
