/*
 * Turns an image path into a file name, and a file name into the name shown to people. The shown
 * name comes from the first source that yields one: product name, table, then the friendly name.
 */
#include "src/probes/application_naming.h"

#include <array>
#include <utility>

#include "core/text/unicode_text.h"
#include "src/probes/friendly_process_name.h"

namespace zembo::platform {
namespace {

// Keys must be lower case, since the lookup lowers only its argument. Whole names are compared, so
// "Code.exe" matches and "code" does not.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kKnownDisplayNames{{
    {"code.exe", "Visual Studio Code"},
    {"zembo.exe", "Zembo"},
    {"chrome.exe", "Google Chrome"},
    {"msedge.exe", "Microsoft Edge"},
    {"firefox.exe", "Mozilla Firefox"},
    {"explorer.exe", "File Explorer"},
}};

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace

std::optional<std::string> executable_file_name(std::string_view image_path) {
  // Trailing slashes are dropped down to one character: "/opt/app/" gives "app", while "/" stays,
  // leaves an empty last part and gives no name.
  std::string_view path = image_path;
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return utf8_lossy(last);
}

std::optional<std::string> known_display_name(std::string_view executable) {
  const std::string key = ascii_lower(executable);
  for (const auto& [known, name] : kKnownDisplayNames) {
    if (known == key) return std::string(name);
  }
  return std::nullopt;
}

std::string application_display_name(std::string_view executable, const std::optional<std::string>& product_name) {
  if (product_name) {
    const std::string_view trimmed = trim_unicode_whitespace(*product_name);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (auto known = known_display_name(executable)) return *std::move(known);
  return friendly_process_name(executable);
}

}  // namespace zembo::platform
