#include "base/win/wmi.h"

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/process/process.h"
#include "base/win/scoped_com_initializer.h"
#include "gtest/gtest.h"

namespace base::win {
namespace {

TEST(WmiTest, StartsAProgramWithItsArgumentsAsGiven) {
  ScopedCOMInitializer com;
  ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const FilePath marker = temp.GetPath().Append(L"made by wmi");
  DWORD pid = 0;
  ASSERT_TRUE(WmiLaunchProcess(L"cmd.exe /c \"echo ran> \"" + marker.value() + L"\"\"", &pid));
  EXPECT_NE(0u, pid);
  for (int i = 0; i < 100 && !PathExists(marker); ++i) ::Sleep(100);
  EXPECT_TRUE(PathExists(marker));

  EXPECT_FALSE(
      WmiLaunchProcess(L"\"" + temp.GetPath().Append(L"missing.exe").value() + L"\"", nullptr));
}

}  // namespace
}  // namespace base::win
