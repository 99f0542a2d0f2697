/*
 * Composes the diagnostics report as plain text in memory, reading the system name and the clock
 * at the moment of the call.
 */
#include <sys/utsname.h>

#include "core/storage/storage.h"
#include "core/time/local_time.h"

namespace zembo {
namespace {

// The report's own format version, not the product version.
constexpr std::string_view kDiagnosticsVersion = "2.0.0";

// A failed uname gives "unknown" instead of an error, so the user still gets a report.
std::string running_system_name() {
  utsname names{};
  if (::uname(&names) != 0) return "unknown";
  return names.sysname;
}

}  // namespace

std::string Storage::diagnostics_text(const Settings& settings, const PersistedState& state) const {
  std::string text = "Zembo diagnostics\nVersion: ";
  text.append(kDiagnosticsVersion)
      .append("\nOS: ")
      .append(running_system_name())
      .append("\nData: ")
      .append(app_paths_.data_dir.string())
      .append("\nGenerated: ")
      .append(rfc3339_utc_from_ms(clock_->now_epoch_ms()))
      .append("\n\nSettings:\n")
      .append(settings.to_pretty_text())
      .append("\n\nState:\n")
      .append(state.to_pretty_text());
  // No line break follows the state's closing brace.
  return text;
}

}  // namespace zembo
