/*
 * Keeps what fixture pages send as page commands in two lists that only grow, and lets a test
 * search them by window label. answer() fills the lists, so the queries show what has come in so
 * far.
 */
#include "src/platform/gtk/testing/fixture_page_reports.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace zembo::platform::testing {

std::optional<shell::CommandAnswer> FixturePageReports::answer(const shell::PageCommand& command) {
  if (command.name == "report") {
    // Arguments that are not JSON, or that lack a string under either key, make this throw before
    // anything is recorded.
    const nlohmann::json args = nlohmann::json::parse(command.args_json);
    reports_.push_back({command.window_label, args.at("what"), args.at("detail")});
    return std::string("null");
  }
  if (command.name == "fixture_loaded") {
    loaded_.push_back(command.window_label);
    return std::string("null");
  }
  if (command.name == "echo") return command.args_json;
  if (command.name == "fail") return std::unexpected(std::string("Unknown break: x"));
  return std::nullopt;
}

bool FixturePageReports::has_loaded(std::string_view label) const {
  return std::find(loaded_.begin(), loaded_.end(), label) != loaded_.end();
}

bool FixturePageReports::declared_pages_loaded() const {
  return has_loaded("quick") && has_loaded("settings") && has_loaded("dashboard");
}

std::vector<std::string> FixturePageReports::details(std::string_view label, std::string_view what) const {
  std::vector<std::string> found;
  for (const FixtureReport& report : reports_) {
    if (report.label == label && report.what == what) found.push_back(report.detail);
  }
  return found;
}

}  // namespace zembo::platform::testing
