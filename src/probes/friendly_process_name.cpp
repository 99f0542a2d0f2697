/*
 * Splits an executable name at hyphens and underscores and joins the capitalized words with single
 * spaces.
 */
#include "src/probes/friendly_process_name.h"

#include "core/text/unicode_text.h"

namespace zembo::platform {

std::string friendly_process_name(std::string_view executable) {
  std::string_view stem = executable;
  while (stem.ends_with(".exe")) stem.remove_suffix(4);

  std::string name;
  while (!stem.empty()) {
    const std::size_t cut = stem.find_first_of("-_");
    const std::string_view word = stem.substr(0, cut);
    // Doubled, leading and trailing separators leave empty words; skipping them turns "--a__b-"
    // into "A B".
    if (!word.empty()) {
      if (!name.empty()) name += ' ';
      name += upper_case_first_character(word);
    }
    if (cut == std::string_view::npos) break;
    stem.remove_prefix(cut + 1);
  }
  return name;
}

}  // namespace zembo::platform
