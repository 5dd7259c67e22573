#include "base/rand_util.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(RandUtilTest, RandIntStaysInRange) {
  for (int i = 0; i < 1000; ++i) {
    int value = RandInt(-3, 3);
    EXPECT_GE(value, -3);
    EXPECT_LE(value, 3);
  }
  EXPECT_EQ(RandInt(7, 7), 7);
}

}  // namespace
}  // namespace base
