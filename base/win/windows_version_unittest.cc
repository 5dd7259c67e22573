#include "base/win/windows_version.h"

#include <gtest/gtest.h>

namespace base::win {
namespace {

TEST(WindowsVersionTest, VersionNumbersNameTheirRelease) {
  struct Case {
    int major, minor, build;
    Version expected;
  };
  constexpr Case kCases[] = {
      {5, 0, 2195, VERSION_PRE_XP},      {5, 1, 2600, VERSION_XP},
      {5, 2, 3790, VERSION_SERVER_2003}, {6, 0, 6002, VERSION_VISTA},
      {6, 1, 7601, VERSION_WIN7},        {6, 2, 9200, VERSION_WIN8},
      {6, 3, 9600, VERSION_WIN8_1},      {10, 0, 10240, VERSION_WIN10},
      {10, 0, 10586, VERSION_WIN10_TH2}, {10, 0, 14393, VERSION_WIN10_RS1},
      {10, 0, 15062, VERSION_WIN10_RS1}, {10, 0, 15063, VERSION_WIN10_RS2},
      {10, 0, 17763, VERSION_WIN10_RS5}, {10, 0, 19045, VERSION_WIN10_20H1},
      {10, 0, 22631, VERSION_WIN11},     {11, 0, 0, VERSION_WIN_LAST},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(MajorMinorBuildToVersion(c.major, c.minor, c.build), c.expected)
        << c.major << "." << c.minor << "." << c.build;
  }
}

// The running system agrees with what the numbers say; under Wine this is
// checked with the prefix set to Windows 7 and to Windows 10.
TEST(WindowsVersionTest, DescribesTheRunningSystem) {
  const OSInfo& os = OSInfo::GetInstance();
  VersionNumber number = os.version_number();
  EXPECT_EQ(os.version(), MajorMinorBuildToVersion(number.major, number.minor, number.build));
  EXPECT_EQ(GetVersion(), os.version());
  EXPECT_GE(os.version(), VERSION_WIN7);
  EXPECT_GT(number.build, 0);
  ASSERT_NE(os.wow64_status(), OSInfo::WOW64_UNKNOWN);
  BOOL wow64 = FALSE;
  ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64));
  EXPECT_EQ(os.wow64_status() == OSInfo::WOW64_ENABLED, wow64 != FALSE);
  // A 32-bit process under WOW64 runs on 64-bit Windows.
  if (wow64) {
    EXPECT_NE(os.architecture(), OSInfo::X86_ARCHITECTURE);
  } else {
    EXPECT_EQ(os.architecture(), OSInfo::X86_ARCHITECTURE);
  }
}

}  // namespace
}  // namespace base::win
