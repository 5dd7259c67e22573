/*
 * Compares through CRYPTO_memcmp because plain memcmp may stop at the first difference.
 */
#include "crypto/secure_util.h"

#include <openssl/mem.h>

namespace crypto {

bool SecureMemEqual(const void* s1, const void* s2, size_t n) {
  return CRYPTO_memcmp(s1, s2, n) == 0;
}

}  // namespace crypto
