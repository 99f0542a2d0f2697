#include "core/activity/utf8_text.h"

#include <unicode/ustring.h>

#include <cstdint>

namespace zembo {

bool is_valid_utf8(std::string_view text) {
  if (text.size() > INT32_MAX) return false;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // Preflighting scans the whole text and reports the first bad sequence.
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

}  // namespace zembo
