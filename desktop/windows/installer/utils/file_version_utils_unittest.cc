// The version probes of a real installer host, and the internal version rule.
#include "desktop/windows/installer/utils/file_version_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/process/launch_lock.h"

#include "desktop/common/branding/build_info.h"
#include "desktop/windows/installer/package_fetcher/test_payloads.h"
#include "desktop/windows/installer/result/installer_error.h"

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

// The test executable carries a version resource of its own.
TEST(FileVersionUtilsTest, ReadsTheVersionResource) {
  InstallerError::CreateForCurrentThread();
  base::FilePath test_exe;
  ASSERT_TRUE(base::PathService::Get(base::FILE_EXE, &test_exe));
  FileVersionUtilsImpl utils;
  base::Version version, internal;
  std::string stream;
  ASSERT_TRUE(utils.GetVersionFromFile(test_exe, &version, &internal, &stream));
  EXPECT_EQ("51.0.2830.34", version.GetString());
  EXPECT_EQ("2830.34", internal.GetString());
  EXPECT_EQ("Steady", stream);

  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  base::FilePath no_resource = temp.GetPath().Append(L"plain.txt");
  ASSERT_TRUE(base::WriteFile(no_resource, "not an executable"));
  EXPECT_FALSE(utils.GetVersionFromFile(no_resource, &version, &internal, nullptr));
  EXPECT_EQ(kResultFailed, GetInstallerErrorCode());
  EXPECT_EQ("Cannot get the size of file version info",
            InstallerError::GetForCurrentThread()->message);
  InstallerError::DestroyForCurrentThread();
}

TEST(FileVersionUtilsTest, ProgramsWaitForTheLaunchLock) {
  std::atomic<bool> done{false};
  bool succeeded = false;
  base::GetProcessLaunchLock().Acquire();
  std::thread reader([&] {
    base::CommandLine probe(test::TestPayload(L"plain.exe"));
    probe.AppendSwitch("version");
    std::string output;
    succeeded = AppOutputGetter().GetOutput(probe, &output);
    done = true;
  });
  ::Sleep(300);
  EXPECT_FALSE(done);
  base::GetProcessLaunchLock().Release();
  reader.join();
  EXPECT_TRUE(done);
  EXPECT_TRUE(succeeded);
}

}  // namespace
}  // namespace installer
