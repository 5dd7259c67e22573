#include "desktop/windows/installer/result/installer_names.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(InstallerNamesTest, LogFileNameUsesLowerCaseProductAndFullTimestamp) {
  SYSTEMTIME time = {};
  time.wYear = 2018;
  time.wMonth = 2;
  time.wDay = 14;
  time.wHour = 21;
  time.wMinute = 0;
  time.wSecond = 3;
  time.wMilliseconds = 123;
  EXPECT_EQ(GetInstallerLogFileName(time), L"tarna_installer_20180214210003123.log");
  EXPECT_EQ(GetInstallerFolderName(), L"Tarna Installer");
}

}  // namespace
}  // namespace installer
