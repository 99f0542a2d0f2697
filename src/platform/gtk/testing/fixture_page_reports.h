#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/shell/page_command.h"

namespace zembo::platform::testing {

// One thing a fixture page told its test: which page, what it tried, and
// what came of it, in the page's own words.
struct FixtureReport {
  std::string label;
  std::string what;
  std::string detail;
};

// What the fixture front end's pages tell a display test through their
// commands. The fixture reports with "report", says it has finished with
// "fixture_loaded", and exercises the bridge with "echo" (answers its
// arguments) and "fail" (answers an error).
//
// Main thread only, where the host answers page commands.
class FixturePageReports {
 public:
  // Answers the fixture's own commands; nullopt for any other, as a host
  // without that command would.
  std::optional<shell::CommandAnswer> answer(const shell::PageCommand& command);

  bool has_loaded(std::string_view label) const;
  // The pages every program declares and loads hidden at its start.
  bool declared_pages_loaded() const;
  // The details `label` reported for `what`, in the order they came.
  std::vector<std::string> details(std::string_view label, std::string_view what) const;
  const std::vector<FixtureReport>& all() const { return reports_; }

 private:
  std::vector<FixtureReport> reports_;
  std::vector<std::string> loaded_;
};

}  // namespace zembo::platform::testing
