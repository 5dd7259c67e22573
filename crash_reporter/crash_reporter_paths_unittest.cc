/*
 * Checks that the crash paths follow the user-data switch and vanish without it. PathService is
 * shared by the whole process, so the fixture registers the provider for each test and removes the
 * override afterwards.
 */
#include "crash_reporter/crash_reporter_paths.h"

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

class CrashReporterPathsTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterCrashReporterPathProvider();
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
  }
  // Without this the folder set by one test would still answer in the next, and the test that
  // expects no paths would fail after the other one.
  void TearDown() override { base::PathService::RemoveOverride(DIR_USER_DATA); }

  base::ScopedTempDir temp_dir_;
};

TEST_F(CrashReporterPathsTest, FilesLieInTheUserDataDirOfTheSwitch) {
  // The folder does not exist yet, so the test also shows that applying the switch creates it.
  base::FilePath user_data = temp_dir_.GetPath().Append(L"profile");
  base::CommandLine command_line(base::FilePath(L"setup.exe"));
  command_line.AppendSwitchPath(kUserDataDirSwitch, user_data);
  ASSERT_TRUE(ApplyUserDataDirSwitch(command_line));
  EXPECT_TRUE(base::DirectoryExists(user_data));

  base::FilePath counts;
  ASSERT_TRUE(base::PathService::Get(FILE_CRASH_COUNTS, &counts));
  EXPECT_EQ(user_data.Append(L"Crash Counts"), counts);
  base::FilePath dumps;
  ASSERT_TRUE(base::PathService::Get(DIR_CRASH_DUMPS, &dumps));
  EXPECT_EQ(user_data, dumps.DirName());
}

TEST_F(CrashReporterPathsTest, NoUserDataDirGivesNoPaths) {
  base::CommandLine command_line(base::FilePath(L"setup.exe"));
  // A switch without a value reads as an empty path, which is refused before the override is
  // touched.
  command_line.AppendSwitch(kUserDataDirSwitch);
  EXPECT_FALSE(ApplyUserDataDirSwitch(command_line));
  base::FilePath path;
  EXPECT_FALSE(base::PathService::Get(FILE_CRASH_COUNTS, &path));
  EXPECT_FALSE(base::PathService::Get(FILE_LOCAL_STATE, &path));
}

}  // namespace
}  // namespace crash_reporter
