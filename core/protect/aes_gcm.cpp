/*
 * Encrypts and decrypts byte strings with AES-256-GCM through OpenSSL's EVP calls. Sealing lays
 * out format tag, nonce, ciphertext and authentication tag in one buffer, and opening finds them
 * again from the same constants, so a layout change has to be made in both. Each side feeds the
 * format tag as additional data before the content. Sealing fetches the authentication tag after
 * the final step, whereas opening must supply it before that step, which does the verification.
 */
#include "core/protect/aes_gcm.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "core/protect/openssl_error.h"
#include "core/protect/random_bytes.h"

namespace zembo::protect {
namespace {

constexpr std::array<std::uint8_t, 4> kFormatTag{'Z', 'D', 'P', '1'};
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 4 + 12 + 16 = 32 bytes, so 10 bytes of plaintext seal to 42, and an empty plaintext to 32, the
// smallest size that opening accepts.
constexpr std::size_t kOverhead = kFormatTag.size() + kNonceSize + kTagSize;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The deleter frees the context on every return path. Allocation can fail, so callers test for
// null before use.
CipherContext new_context() { return {EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free}; }

}  // namespace

std::expected<Bytes, std::string> aes_gcm_seal(const AesKey& key, std::span<const std::uint8_t> plaintext) {
  // EVP lengths are int. Taking the overhead off the limit keeps the whole sealed blob within
  // INT_MAX, the bound that opening checks, and avoids an overflow in the sum.
  if (plaintext.size() > static_cast<std::size_t>(INT_MAX) - kOverhead) {
    return std::unexpected("the data is too large to protect");
  }
  // GCM breaks down if a nonce repeats under the same key: it exposes relations between plaintexts
  // and permits forged tags. So no data is sealed when random bytes cannot be had.
  auto nonce = random_bytes(kNonceSize);
  if (!nonce) return std::unexpected(nonce.error());

  Bytes out(kOverhead + plaintext.size());
  std::ranges::copy(kFormatTag, out.begin());
  std::ranges::copy(*nonce, out.begin() + kFormatTag.size());
  // GCM ciphertext is as long as the plaintext, so the authentication tag starts at cipher_text +
  // plaintext.size().
  std::uint8_t* cipher_text = out.data() + kFormatTag.size() + kNonceSize;

  auto context = new_context();
  int aad_written = 0;
  int written = 0;
  int finished = 0;
  std::uint8_t final_block[16];  // GCM writes nothing here; the size is OpenSSL's block bound
  // The steps run in order and the first failure ends the chain. The tag can be fetched only after
  // the final call has completed it.
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce->data()) != 1 ||
      EVP_EncryptUpdate(context.get(), nullptr, &aad_written, kFormatTag.data(), static_cast<int>(kFormatTag.size())) !=
          1 ||
      (!plaintext.empty() && EVP_EncryptUpdate(context.get(), cipher_text, &written, plaintext.data(),
                                               static_cast<int>(plaintext.size())) != 1) ||
      EVP_EncryptFinal_ex(context.get(), final_block, &finished) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          cipher_text + plaintext.size()) != 1) {
    return std::unexpected(openssl_error_text("AES-256-GCM encryption failed"));
  }
  return out;
}

std::expected<Bytes, std::string> aes_gcm_open(const AesKey& key, std::span<const std::uint8_t> sealed) {
  // The size test comes first so that the comparison never reads past a short input; it also keeps
  // the cipher_size subtraction below from wrapping.
  if (sealed.size() < kOverhead || !std::equal(kFormatTag.begin(), kFormatTag.end(), sealed.begin())) {
    return std::unexpected("the data is not protected data of this program");
  }
  if (sealed.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected("the protected data is too large");
  const std::uint8_t* nonce = sealed.data() + kFormatTag.size();
  const std::uint8_t* cipher_text = nonce + kNonceSize;
  const std::size_t cipher_size = sealed.size() - kOverhead;
  // GCM reads the expected tag through a non-const pointer.
  std::array<std::uint8_t, kTagSize> tag{};
  std::copy_n(cipher_text + cipher_size, kTagSize, tag.begin());

  // These bytes are unverified until the final call succeeds, so they must not be handed out
  // earlier.
  Bytes out(cipher_size);
  auto context = new_context();
  int aad_written = 0;
  int written = 0;
  int finished = 0;
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_DecryptUpdate(context.get(), nullptr, &aad_written, kFormatTag.data(), static_cast<int>(kFormatTag.size())) !=
          1 ||
      // A null output means additional data to GCM, so empty text skips the update.
      (cipher_size > 0 &&
       EVP_DecryptUpdate(context.get(), out.data(), &written, cipher_text, static_cast<int>(cipher_size)) != 1) ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1) {
    return std::unexpected(openssl_error_text("AES-256-GCM decryption failed"));
  }
  std::uint8_t final_block[16];
  // The final call compares the computed tag with the supplied one. A wrong key and altered data
  // look the same here, so the message names both.
  if (EVP_DecryptFinal_ex(context.get(), final_block, &finished) != 1) {
    // Empties the thread's OpenSSL error queue, so that this refusal does not turn up in the
    // report of a later, unrelated failure.
    ERR_clear_error();
    return std::unexpected("the data was protected with another key or has been altered");
  }
  return out;
}

}  // namespace zembo::protect
