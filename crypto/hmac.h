// Keyed message authentication (HMAC, RFC 2104) over SHA-256: signs the
// payloads that the installer reports. One object holds one key; Sign may be
// called from any thread once Init has returned.
#ifndef CRYPTO_HMAC_H_
#define CRYPTO_HMAC_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace crypto {

class HMAC {
 public:
  enum HashAlgorithm {
    SHA256,
  };

  explicit HMAC(HashAlgorithm algorithm);
  HMAC(const HMAC&) = delete;
  HMAC& operator=(const HMAC&) = delete;
  // Wipes the key.
  ~HMAC();

  size_t DigestLength() const;

  // Takes the key; may be called once. Returns false when called again.
  [[nodiscard]] bool Init(std::string_view key);

  // Writes the first |digest_length| bytes of the tag of |data| (at most
  // DigestLength()). False before Init or for a longer |digest_length|.
  [[nodiscard]] bool Sign(std::string_view data, unsigned char* digest, size_t digest_length) const;

 private:
  HashAlgorithm algorithm_;
  bool initialized_ = false;
  std::string key_;
};

}  // namespace crypto

#endif  // CRYPTO_HMAC_H_
