#include "core/text/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace zembo {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The code point at `offset` and the offset after it; a negative code point
// for an ill-formed sequence, which then spans its maximal subpart.
UChar32 next_code_point(std::string_view text, std::int32_t& offset) {
  UChar32 c = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  // NOLINTNEXTLINE(bugprone-inc-dec-in-conditions): inside ICU's own macro
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset, length, c);
  return c;
}

// The code point that ends at `end` and the offset where it starts.
UChar32 previous_code_point(std::string_view text, std::int32_t& end) {
  UChar32 c = 0;
  U8_PREV(reinterpret_cast<const std::uint8_t*>(text.data()), 0, end, c);
  return c;
}

// ICU counts in 32-bit offsets; longer texts are left as they are.
bool fits_icu(std::string_view text) { return text.size() <= INT32_MAX; }

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  if (!fits_icu(text)) return text;
  std::int32_t begin = 0;
  while (static_cast<std::size_t>(begin) < text.size()) {
    std::int32_t next = begin;
    const UChar32 c = next_code_point(text, next);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  auto end = static_cast<std::int32_t>(text.size());
  while (end > begin) {
    std::int32_t previous = end;
    const UChar32 c = previous_code_point(text, previous);
    if (c < 0 || previous < begin || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

bool is_valid_utf8(std::string_view text) {
  if (!fits_icu(text)) return false;
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = 0;
  // Preflighting scans the whole text and reports the first bad sequence.
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<std::int32_t>(text.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

std::string utf8_lossy(std::string_view bytes) {
  if (!fits_icu(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  std::int32_t offset = 0;
  while (static_cast<std::size_t>(offset) < bytes.size()) {
    const std::int32_t start = offset;
    if (next_code_point(bytes, offset) < 0) {
      text += kReplacementCharacter;
    } else {
      text += bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
    }
  }
  return text;
}

std::string unicode_lower(std::string_view text) {
  if (!fits_icu(text)) return std::string(text);
  const icu::UnicodeString lowered =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
          .toLower(icu::Locale::getRoot());
  std::string out;
  lowered.toUTF8String(out);
  return out;
}

std::string upper_case_first_character(std::string_view text) {
  if (text.empty() || !fits_icu(text)) return std::string(text);
  std::int32_t after_first = 0;
  const UChar32 first = next_code_point(text, after_first);
  const std::string_view rest = text.substr(static_cast<std::size_t>(after_first));
  if (first < 0) return std::string(text);

  UChar source[2];
  std::int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, first);
  // A single code point maps to at most three characters; the room is ample.
  UChar upper[8];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t upper_length = u_strToUpper(upper, 8, source, source_length, "", &status);
  char encoded[32];
  std::int32_t encoded_length = 0;
  if (U_SUCCESS(status)) {
    u_strToUTF8(encoded, sizeof encoded, &encoded_length, upper, upper_length, &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  std::string result(encoded, static_cast<std::size_t>(encoded_length));
  result += rest;
  return result;
}

}  // namespace zembo
