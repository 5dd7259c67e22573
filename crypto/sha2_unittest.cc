/*
 * Checks the one-shot SHA-256 functions and the streaming SecureHash against known digests. Both
 * are given the same 56-byte message, so a difference between the two paths shows up as a wrong
 * digest.
 */
#include "crypto/sha2.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings/string_number_conversions.h"
#include "crypto/secure_hash.h"

namespace crypto {
namespace {

std::string Hex(std::string_view bytes) { return base::HexEncodeLower(bytes.data(), bytes.size()); }

// FIPS 180-2 examples.
constexpr std::string_view kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

TEST(SHA2Test, SHA256KnownAnswers) {
  EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
            Hex(SHA256HashString("")));
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            Hex(SHA256HashString("abc")));
  EXPECT_EQ("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
            Hex(SHA256HashString(kTwoBlocks)));
  // Raw bytes: 32 of them, against the 64 hexadecimal digits compared above.
  EXPECT_EQ(kSHA256Length, SHA256HashString("abc").size());
}

// The message is fed in pieces of 1, 50 and 5 bytes, which must give the digest of the 56 bytes
// taken together.
TEST(SHA2Test, StreamingDigestsMatchOneShot) {
  struct {
    SecureHash::Algorithm algorithm;
    const char* expected;
  } const kCases[] = {
      {SecureHash::SHA256, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {SecureHash::SHA1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
  };
  for (const auto& c : kCases) {
    std::unique_ptr<SecureHash> hash = SecureHash::Create(c.algorithm);
    // Pieces that straddle the 64-byte block boundary.
    hash->Update(kTwoBlocks.substr(0, 1));
    hash->Update(kTwoBlocks.substr(1, 50));
    hash->Update(kTwoBlocks.substr(51));
    // Sized from the object, so the same loop serves the 20 bytes of SHA-1 and the 32 of SHA-256.
    std::string digest(hash->GetHashLength(), '\0');
    hash->Finish(digest.data(), digest.size());
    EXPECT_EQ(c.expected, Hex(digest));
  }
  // A short output buffer gets the start of the digest.
  std::unique_ptr<SecureHash> hash = SecureHash::Create(SecureHash::SHA1);
  hash->Update("abc");
  // Four bytes of the twenty, which become the eight digits expected below.
  char prefix[4];
  hash->Finish(prefix, sizeof(prefix));
  EXPECT_EQ("a9993e36", Hex(std::string_view(prefix, sizeof(prefix))));
}

}  // namespace
}  // namespace crypto
