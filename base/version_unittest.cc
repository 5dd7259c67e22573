#include "base/version.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(VersionTest, ParsesOnlyPlainDottedNumbers) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"51.0.2830.34", true}, {"7", true},   {"", false},     {"1..2", false},
               {"1.2.", false},        {".1", false}, {"1.2 ", false}, {"1.2\n", false},
               {"-1.2", false},        {"+1", false}, {"1.x", false},  {"4294967296.1", false}};
  for (const Case& c : cases) EXPECT_EQ(c.valid, Version(c.text).IsValid()) << c.text;
  EXPECT_EQ("51.0.2830.34", Version("51.0.2830.34").GetString());
}

TEST(VersionTest, ComparesComponentByComponent) {
  EXPECT_EQ(0, Version("2830.34").CompareTo(Version("2830.34")));
  EXPECT_EQ(-1, Version("2830.33").CompareTo(Version("2830.34")));
  EXPECT_EQ(1, Version("2831.0").CompareTo(Version("2830.99")));
  EXPECT_EQ(1, Version("10.0").CompareTo(Version("9.9")));
  EXPECT_EQ(0, Version("1.2").CompareTo(Version("1.2.0")));
}

}  // namespace
}  // namespace base
