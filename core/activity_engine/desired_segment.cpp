#include "core/activity_engine/desired_segment.h"

#include <algorithm>
#include <string_view>

#include "core/activity/activity_source_kind.h"

namespace zembo {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void append_ascii_lower(std::string& out, std::string_view text) {
  for (const char c : text) out.push_back(ascii_lower(c));
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

DesiredSegment system_time(std::string bucket, bool credited, std::optional<ActivityCategory> category) {
  return DesiredSegment{std::nullopt, "system:" + bucket, std::move(bucket), credited, category, std::nullopt};
}

}  // namespace

bool tracking_is_on(const ActivitySettings& settings) { return settings.consented && settings.enabled; }

std::string memory_key(const ActivitySourceInput& input) {
  std::string key(source_kind_text(input.kind));
  key.push_back('|');
  append_ascii_lower(key, input.executable);
  key.push_back('|');
  if (input.domain) append_ascii_lower(key, *input.domain);
  key.push_back('|');
  if (input.title) key += *input.title;
  return key;
}

bool is_excluded_app(const ActivitySettings& settings, const ActivitySourceInput& input) {
  return std::ranges::any_of(settings.excluded_apps, [&](const std::string& entry) {
    return equals_ignoring_ascii_case(entry, input.executable) || equals_ignoring_ascii_case(entry, input.name);
  });
}

std::optional<DesiredSegment> system_segment(const ActivityTick& tick, const ActivitySettings& settings, bool paused) {
  if (paused) return system_time("tracking-paused", false, std::nullopt);
  if (tick.break_running) return system_time("break", false, ActivityCategory::break_);
  if (tick.locked || !tick.source || tick.idle_secs >= settings.idle_cutoff_secs) {
    return system_time("away", false, std::nullopt);
  }
  if (is_excluded_app(settings, *tick.source)) return system_time("private", true, std::nullopt);
  return std::nullopt;
}

DesiredSegment activity_segment(const ActivitySourceInput& input, const std::string& memory_key,
                                const ResolvedSource& source) {
  return DesiredSegment{source.id, memory_key + "|" + source.identity_key, "activity", true, source.category, input};
}

}  // namespace zembo
