/*
 * Wraps a BoringSSL digest context behind the SecureHash interface. Create picks the algorithm,
 * Update feeds the context, and Finish closes it and copies out as much of the digest as was asked
 * for.
 */
#include "crypto/secure_hash.h"

#include <openssl/digest.h>
#include <openssl/mem.h>

#include <algorithm>
#include <cstring>

#include "base/logging.h"

namespace crypto {

namespace {

class EvpSecureHash : public SecureHash {
 public:
  explicit EvpSecureHash(const EVP_MD* md) {
    CHECK(EVP_DigestInit_ex(context_.get(), md, nullptr));
  }

  void Update(const void* input, size_t length) override {
    EVP_DigestUpdate(context_.get(), input, length);
  }

  void Finish(void* output, size_t length) override {
    // The library writes a whole digest, so it goes to a local buffer first and a shorter output
    // is not overrun.
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned digest_length = 0;
    EVP_DigestFinal_ex(context_.get(), digest, &digest_length);
    // For SHA-1, a length of 4 copies 4 bytes; a length of 32 copies 20 and leaves the other 12
    // untouched.
    std::memcpy(output, digest, std::min<size_t>(length, digest_length));
    OPENSSL_cleanse(digest, sizeof(digest));
  }

  size_t GetHashLength() const override { return EVP_MD_CTX_size(context_.get()); }

 private:
  bssl::ScopedEVP_MD_CTX context_;
};

}  // namespace

std::unique_ptr<SecureHash> SecureHash::Create(Algorithm algorithm) {
  switch (algorithm) {
    case SHA1:
      return std::make_unique<EvpSecureHash>(EVP_sha1());
    case SHA256:
      return std::make_unique<EvpSecureHash>(EVP_sha256());
  }
  // Reached only by a value outside the enumeration.
  return nullptr;
}

}  // namespace crypto
