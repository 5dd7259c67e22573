// A message digest computed piece by piece, for files too large to hold in
// memory. One object belongs to one thread at a time.
#ifndef CRYPTO_SECURE_HASH_H_
#define CRYPTO_SECURE_HASH_H_

#include <cstddef>
#include <memory>
#include <string_view>

namespace crypto {

class SecureHash {
 public:
  enum Algorithm {
    SHA1,
    SHA256,
  };

  virtual ~SecureHash() = default;

  static std::unique_ptr<SecureHash> Create(Algorithm algorithm);

  virtual void Update(const void* input, size_t length) = 0;
  void Update(std::string_view input) { Update(input.data(), input.size()); }
  // Writes the first |length| bytes of the digest (all of it when |length| is
  // at least GetHashLength()). The object cannot be updated afterwards.
  virtual void Finish(void* output, size_t length) = 0;
  virtual size_t GetHashLength() const = 0;
};

}  // namespace crypto

#endif  // CRYPTO_SECURE_HASH_H_
