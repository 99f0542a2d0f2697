// The CSV and JSON exports of the last 90 days.

#include "core/activity/activity_export.h"

#include <array>
#include <charconv>

#include "core/activity/activity_dashboard.h"
#include "core/files/file_io.h"
#include "core/json/json_codec.h"

namespace zembo {
namespace {

// Exports cover the widest range the dashboard offers.
constexpr std::uint32_t kExportDays = 90;

void append_field(std::string& line, std::string_view text) {
  line += csv_escape(text);
  line += ',';
}

// Fields 1 to 3, each followed by its comma.
void append_session_fields(std::string& line, const ActivitySession& session) {
  append_field(line, session.local_date);
  append_field(line, session.id);
  append_field(line, session.status);
}

// Seconds with exactly three decimals, whatever the locale (GTK sets the
// user's, which may write a decimal comma).
std::string csv_seconds(double secs) {
  std::array<char, 512> digits{};  // room for the largest double written in full
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), secs, std::chars_format::fixed, 3);
  return std::string(digits.data(), written.ptr);
}

void append_activity_row(std::string& text, const ActivitySession& session, const ActivityAggregate& activity) {
  append_session_fields(text, session);
  append_field(text, source_kind_text(activity.source.kind));
  append_field(text, activity.source.name);
  append_field(text, activity.source.domain.value_or(""));
  append_field(text, activity.source.title.value_or(""));
  text += csv_seconds(activity.duration_secs);
  text += ',';
  text += activity.category ? category_text(*activity.category) : "unclassified";
  text += '\n';
}

void append_short_activity_row(std::string& text, const ActivitySession& session, double short_activity_secs) {
  append_session_fields(text, session);
  text += "system,Short activity,,,";
  text += csv_seconds(short_activity_secs);
  text += ",shortActivity\n";
}

ActivityResult<void> write_export(const std::filesystem::path& file, std::string_view content) {
  if (const std::error_code error = write_file_synced(file, content)) {
    return std::unexpected(ActivityError::storage(error.message()));
  }
  return {};
}

}  // namespace

std::string csv_escape(std::string_view text) {
  if (text.find_first_of("\",\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

ActivityResult<void> ActivityRepository::export_csv(const std::filesystem::path& file, std::int64_t now_ms) const {
  std::string text(kCsvExportHeader);
  text += '\n';
  // The rows come from the same reviews as the dashboard's totals, read once.
  auto dashboard = build_dashboard(*this, kExportDays, now_ms, [&](const SessionReview& review) {
    for (const ActivityAggregate& activity : review.activities) append_activity_row(text, review.session, activity);
    if (review.short_activity_secs > 0.0) append_short_activity_row(text, review.session, review.short_activity_secs);
  });
  if (!dashboard) return std::unexpected(std::move(dashboard.error()));
  return write_export(file, text);
}

ActivityResult<void> ActivityRepository::export_json(const std::filesystem::path& file, std::int64_t now_ms) const {
  auto dashboard = this->dashboard(kExportDays, now_ms);
  if (!dashboard) return std::unexpected(std::move(dashboard.error()));
  // The writer replaces text that is not UTF-8 instead of failing.
  return write_export(file, json::to_pretty_text(*dashboard));
}

}  // namespace zembo
