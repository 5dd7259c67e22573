#include "desktop/windows/installer/avro_stats/message_signer.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

constexpr char kSalt[] = "0123456789abcdefghij";

// HMAC-SHA256 of "statistics" under PBKDF2-HMAC-SHA1("", salt, 5 rounds,
// 16 bytes), computed with another implementation.
TEST(MessageSignerTest, TagIsHmacUnderTheDerivedKey) {
  EXPECT_EQ(SignPayload("", "statistics", kSalt), "5GbvZGCB9PfRdvycGOfbjMkWUnCuGh6rjen9viLLopc=");
  EXPECT_EQ(SignPayload("", "statistics", kSalt), SignPayload("", "statistics", kSalt));
  EXPECT_NE(SignPayload("", "statisticS", kSalt), SignPayload("", "statistics", kSalt));
  EXPECT_NE(SignPayload("", "statistics", "0123456789abcdefghiJ"),
            SignPayload("", "statistics", kSalt));
  EXPECT_NE(SignPayload("secret", "statistics", kSalt), SignPayload("", "statistics", kSalt));
}

}  // namespace
}  // namespace installer
