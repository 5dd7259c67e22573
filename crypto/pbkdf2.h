// Key derivation from a password (PBKDF2, RFC 8018) over HMAC-SHA-1 or
// HMAC-SHA-256. Callable on any thread.
#ifndef CRYPTO_PBKDF2_H_
#define CRYPTO_PBKDF2_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace crypto {

enum class Pbkdf2Hash {
  kSha1,
  kSha256,
};

// The |key_length| raw key bytes, or none for zero iterations, a zero length
// or a failure of the library.
std::optional<std::string> DeriveKeyFromPassword(Pbkdf2Hash hash, std::string_view password,
                                                 std::string_view salt, unsigned iterations,
                                                 size_t key_length);

}  // namespace crypto

#endif  // CRYPTO_PBKDF2_H_
