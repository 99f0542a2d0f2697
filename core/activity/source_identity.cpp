#include "core/activity/source_identity.h"

#include "core/protect/bytes.h"
#include "core/protect/sha256.h"
#include "core/text/unicode_text.h"

namespace zembo {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::string> normalize_domain(std::string_view domain) {
  std::string_view rest = trim_unicode_whitespace(domain);
  while (rest.ends_with('.')) rest.remove_suffix(1);
  while (rest.starts_with("www.")) rest.remove_prefix(4);
  if (rest.empty()) return std::nullopt;
  return ascii_lower(rest);
}

std::string keyed_hash(std::span<const std::uint8_t> key, std::string_view title) {
  const std::string normalized = unicode_lower(trim_unicode_whitespace(title));
  return protect::lower_hex(protect::sha256({key, protect::as_bytes(normalized)}));
}

std::string source_identity(const ActivitySourceInput& input, const std::optional<std::string>& domain,
                            const std::optional<std::string>& title_hash) {
  if (input.kind == ActivitySourceKind::browser) {
    return "browser:" + domain.value_or("unknown") + ":" + title_hash.value_or("untitled");
  }
  return "app:" + ascii_lower(trim_unicode_whitespace(input.executable));
}

std::string source_display_name(const ActivitySourceInput& input, const std::optional<std::string>& domain) {
  if (input.kind == ActivitySourceKind::browser) return domain.value_or("Google Chrome");
  return input.name;
}

}  // namespace zembo
