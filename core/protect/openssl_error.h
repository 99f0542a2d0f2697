#pragma once

#include <openssl/err.h>

#include <string>

namespace zembo::protect {

// The oldest queued OpenSSL error as text (or `fallback` when the queue is
// empty); the queue is cleared so a later call does not report a stale error.
inline std::string openssl_error_text(const char* fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char buffer[256];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return buffer;
}

}  // namespace zembo::protect
