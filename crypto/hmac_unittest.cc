/*
 * Checks HMAC signing against published answers and its refusals, then the byte comparison from
 * secure_util.h that the truncation test relies on.
 */
#include "crypto/hmac.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings/string_number_conversions.h"
#include "crypto/secure_util.h"

namespace crypto {
namespace {

// RFC 4231 test cases 1, 2 and 6 (a key longer than a block).
struct KnownAnswer {
  std::string key;
  std::string data;
  // Lower-case hex of the full 32-byte tag, compared as text with the encoded result.
  const char* tag;
} const kKnownAnswers[] = {
    {std::string(20, '\x0b'), "Hi There",
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
};

TEST(HMACTest, SignsKnownAnswers) {
  for (const KnownAnswer& answer : kKnownAnswers) {
    HMAC hmac(HMAC::SHA256);
    ASSERT_TRUE(hmac.Init(answer.key));
    ASSERT_EQ(32u, hmac.DigestLength());
    unsigned char tag[32];
    ASSERT_TRUE(hmac.Sign(answer.data, tag, sizeof(tag)));
    EXPECT_EQ(answer.tag, base::HexEncodeLower(tag, sizeof(tag)));
  }
}

TEST(HMACTest, RefusesUseWithoutKeyAndOverlongOutput) {
  HMAC hmac(HMAC::SHA256);
  // One byte more than a SHA-256 tag, so passing its full size must be refused even with a key
  // set.
  unsigned char tag[33];
  EXPECT_FALSE(hmac.Sign("data", tag, 32));
  ASSERT_TRUE(hmac.Init("key"));
  // The refused call leaves the first key in place.
  EXPECT_FALSE(hmac.Init("other key"));
  EXPECT_FALSE(hmac.Sign("data", tag, sizeof(tag)));
  // A truncated tag is the start of the full one.
  unsigned char full[32];
  // Half a tag: these 16 bytes must equal the first 16 of the 32 in full.
  unsigned char start[16];
  ASSERT_TRUE(hmac.Sign("data", full, sizeof(full)));
  ASSERT_TRUE(hmac.Sign("data", start, sizeof(start)));
  EXPECT_TRUE(SecureMemEqual(full, start, sizeof(start)));
}

TEST(SecureMemEqualTest, ComparesEveryByte) {
  EXPECT_TRUE(SecureMemEqual("abcd", "abcd", 4));
  EXPECT_FALSE(SecureMemEqual("abcd", "abce", 4));
  EXPECT_FALSE(SecureMemEqual("xbcd", "abcd", 4));
  // The strings differ only in the fourth byte, beyond the length of 3.
  EXPECT_TRUE(SecureMemEqual("abcd", "abce", 3));
  EXPECT_TRUE(SecureMemEqual("", "", 0));
}

}  // namespace
}  // namespace crypto
