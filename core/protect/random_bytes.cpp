/*
 * Fills a buffer from OpenSSL's generator and turns a failure into text.
 */
#include "core/protect/random_bytes.h"

#include <openssl/rand.h>

#include <climits>

#include "core/protect/openssl_error.h"

namespace zembo::protect {

std::expected<Bytes, std::string> random_bytes(std::size_t count) {
  Bytes out(count);
  // RAND_bytes takes its length as an int, so a larger count would not survive the cast.
  if (count > static_cast<std::size_t>(INT_MAX)) return std::unexpected("too many random bytes requested");
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
    return std::unexpected(openssl_error_text("the random generator failed"));
  }
  return out;
}

}  // namespace zembo::protect
