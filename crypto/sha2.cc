/*
 * Hashes a buffer in one call; the string form goes through the span form and copies its digest
 * into a string.
 */
#include "crypto/sha2.h"

#include <openssl/sha.h>

namespace crypto {

std::array<uint8_t, kSHA256Length> SHA256Hash(std::span<const uint8_t> input) {
  // Left uninitialized, since SHA256 fills all 32 bytes.
  std::array<uint8_t, kSHA256Length> digest;
  SHA256(input.data(), input.size(), digest.data());
  return digest;
}

std::string SHA256HashString(std::string_view input) {
  std::array<uint8_t, kSHA256Length> digest =
      SHA256Hash(std::span(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  return std::string(digest.begin(), digest.end());
}

}  // namespace crypto
