#include "desktop/windows/installer/utils/architecture.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(ArchitectureTest, Names) {
  struct {
    int architecture;
    const char* name;
    const char* lower_name;
  } const kCases[] = {
      {kArchitectureX86, "X86", "x86"},
      {kArchitectureX64, "X64", "x64"},
      {kArchitectureInvalid, "invalid", "invalid"},
      {3, "", ""},
      {-1, "", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.name, ArchitectureToString(c.architecture));
    EXPECT_EQ(c.lower_name, ArchitectureToLowerString(c.architecture));
  }
}

}  // namespace
}  // namespace installer
