/*
 * Derives raw key bytes from a password and salt with one call to BoringSSL's PBKDF2, refusing
 * unusable arguments first.
 */
#include "crypto/pbkdf2.h"

#include <openssl/digest.h>
#include <openssl/evp.h>

namespace crypto {

std::optional<std::string> DeriveKeyFromPassword(Pbkdf2Hash hash, std::string_view password,
                                                 std::string_view salt, unsigned iterations,
                                                 size_t key_length) {
  if (iterations == 0 || key_length == 0) return std::nullopt;
  // A value other than kSha1 selects SHA-256.
  const EVP_MD* digest = hash == Pbkdf2Hash::kSha1 ? EVP_sha1() : EVP_sha256();
  // Sized up front because the library writes straight into the string's buffer.
  std::string key(key_length, '\0');
  if (!PKCS5_PBKDF2_HMAC(password.data(), password.size(),
                         reinterpret_cast<const uint8_t*>(salt.data()), salt.size(), iterations,
                         digest, key.size(), reinterpret_cast<uint8_t*>(key.data()))) {
    return std::nullopt;
  }
  return key;
}

}  // namespace crypto
