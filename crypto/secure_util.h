// Comparison of secrets in time that does not depend on where they differ.
#ifndef CRYPTO_SECURE_UTIL_H_
#define CRYPTO_SECURE_UTIL_H_

#include <cstddef>

namespace crypto {

// True when the |n| bytes at |s1| and |s2| are equal; takes the same time
// whatever the bytes hold.
bool SecureMemEqual(const void* s1, const void* s2, size_t n);

}  // namespace crypto

#endif  // CRYPTO_SECURE_UTIL_H_
