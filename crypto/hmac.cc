/*
 * Computes HMAC tags through the OpenSSL API. Init stores the key once; after that Sign only reads
 * the object and builds each tag in its own buffer.
 */
#include "crypto/hmac.h"

#include <openssl/digest.h>
#include <openssl/hmac.h>
#include <openssl/mem.h>

#include <cstring>

namespace crypto {

namespace {

const EVP_MD* DigestOf(HMAC::HashAlgorithm algorithm) {
  switch (algorithm) {
    case HMAC::SHA256:
      return EVP_sha256();
  }
  return nullptr;
}

}  // namespace

HMAC::HMAC(HashAlgorithm algorithm) : algorithm_(algorithm) {}

HMAC::~HMAC() {
  // Unlike a plain memset before destruction, this call is not optimized away.
  if (!key_.empty()) OPENSSL_cleanse(key_.data(), key_.size());
}

size_t HMAC::DigestLength() const { return EVP_MD_size(DigestOf(algorithm_)); }

bool HMAC::Init(std::string_view key) {
  if (initialized_) return false;
  key_.assign(key);
  // A flag of its own, so an empty key also counts as set.
  initialized_ = true;
  return true;
}

bool HMAC::Sign(std::string_view data, unsigned char* digest, size_t digest_length) const {
  if (!initialized_ || digest_length > DigestLength()) return false;
  // Holds the whole tag, as the library writes all 32 bytes even when the caller wants 16.
  uint8_t tag[EVP_MAX_MD_SIZE];
  unsigned tag_length = 0;
  bool signed_ok = ::HMAC(DigestOf(algorithm_), key_.data(), key_.size(),
                          reinterpret_cast<const uint8_t*>(data.data()), data.size(), tag,
                          &tag_length) != nullptr;
  if (signed_ok) std::memcpy(digest, tag, digest_length);
  OPENSSL_cleanse(tag, sizeof(tag));
  return signed_ok;
}

}  // namespace crypto
