// The version probes of a real installer host, and the internal version rule.
#include "desktop/windows/installer/utils/file_version_utils.h"

#include <gtest/gtest.h>

#include "desktop/common/branding/build_info.h"
#include "desktop/windows/installer/installer_error.h"
#include "desktop/windows/installer/package_fetcher/test_payloads.h"

namespace installer {
namespace {

TEST(FileVersionUtilsTest, InternalVersionNeedsFourOrFiveComponents) {
  struct Case {
    const char* version;
    const char* internal;
  } cases[] = {{"51.0.2830.34", "2830.34"}, {"51.0.2830.34.1", "2830.34"}, {"1.2.3", nullptr}};
  for (const Case& c : cases) {
    base::Version internal;
    EXPECT_EQ(c.internal != nullptr, ToInternalVersion(base::Version(c.version), &internal));
    if (c.internal) {
      EXPECT_EQ(c.internal, internal.GetString());
    }
  }
}

TEST(FileVersionUtilsTest, AsksTheExecutable) {
  InstallerError::CreateForCurrentThread();
  FileVersionUtilsImpl utils;
  base::Version version, internal;
  ASSERT_TRUE(
      utils.GetVersionFromExe(test::TestPayload(L"plain.exe"), &version, &internal, nullptr));
  EXPECT_EQ(branding::GetFullVersion(), version.GetString());
  EXPECT_EQ(branding::GetInternalVersion(), internal.GetString());

  const base::FilePath missing = test::TestPayload(L"missing.exe");
  EXPECT_FALSE(utils.GetVersionFromExe(missing, &version, &internal, nullptr));
  EXPECT_EQ(kResultFailed, GetInstallerErrorCode());
  EXPECT_EQ("Cannot get app output " + missing.AsUTF8Unsafe() + "\nCannot get exe output: version",
            InstallerError::GetForCurrentThread()->message);
  InstallerError::DestroyForCurrentThread();
}

}  // namespace
}  // namespace installer
