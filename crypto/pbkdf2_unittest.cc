/*
 * Checks key derivation against published vectors and checks that zero arguments are refused.
 * Expected keys are written in hexadecimal, so the raw result is encoded before it is compared.
 */
#include "crypto/pbkdf2.h"

#include <gtest/gtest.h>

#include "base/strings/string_number_conversions.h"

namespace crypto {
namespace {

TEST(Pbkdf2Test, KnownAnswers) {
  // RFC 6070 for SHA-1; the widely published SHA-256 counterparts.
  struct {
    Pbkdf2Hash hash;
    unsigned iterations;
    // In bytes, so the expected text has twice as many digits: 20 gives 40.
    size_t length;
    const char* key;
  } const kCases[] = {
      {Pbkdf2Hash::kSha1, 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {Pbkdf2Hash::kSha1, 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
      {Pbkdf2Hash::kSha1, 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
      {Pbkdf2Hash::kSha256, 1, 32,
       "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {Pbkdf2Hash::kSha256, 4096, 32,
       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      // A 128-bit key is the start of the longer output.
      {Pbkdf2Hash::kSha1, 2, 16, "ea6c014dc72d6f8ccd1ed92ace1d41f0"},
  };
  for (const auto& c : kCases) {
    std::optional<std::string> key =
        DeriveKeyFromPassword(c.hash, "password", "salt", c.iterations, c.length);
    // Stops the test here, since the next line dereferences the optional.
    ASSERT_TRUE(key);
    EXPECT_EQ(c.key, base::HexEncodeLower(key->data(), key->size()));
  }
}

// One argument is zero in each call, so neither half of the check can hide behind the other.
TEST(Pbkdf2Test, RefusesZeroIterationsAndZeroLength) {
  EXPECT_FALSE(DeriveKeyFromPassword(Pbkdf2Hash::kSha1, "password", "salt", 0, 16));
  EXPECT_FALSE(DeriveKeyFromPassword(Pbkdf2Hash::kSha256, "password", "salt", 1, 0));
}

}  // namespace
}  // namespace crypto
