#include "desktop/windows/installer/result/installer_result.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(InstallerResultTest, ExitCodesSurviveTheTripToTheParent) {
  EXPECT_EQ(0u, ResultToExitCode(kResultSuccess));
  EXPECT_EQ(101u, ResultToExitCode(kResultFailed));
  EXPECT_EQ(124u, ResultToExitCode(kResultInvalidInitialProcessHandle));
  for (int code = 0; code <= kLastResult; ++code) {
    auto result = static_cast<InstallerResult>(code);
    EXPECT_EQ(result, ResultFromExitCode(ResultToExitCode(result))) << code;
  }
}

TEST(InstallerResultTest, ChildExitCodesMapToResults) {
  struct {
    DWORD exit_code;
    InstallerResult result;
  } const kCases[] = {
      {0, kResultSuccess},
      {1, kResultChildExitCode1},
      {2, kResultChildExitCode2},
      {3, kResultUnknownChildResult},
      {99, kResultUnknownChildResult},
      {100, kResultSuccess},
      {118, kResultCorruptedPayload},
      {124, kResultInvalidInitialProcessHandle},
      {125, kResultUnknownChildResult},
      {0xC0000005, kResultUnknownChildResult},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.result, ResultFromExitCode(c.exit_code)) << c.exit_code;
}

TEST(InstallerResultTest, UnreadableOrUnfinishedProcessIsUnknown) {
  EXPECT_EQ(kResultUnknownChildResult, ResultFromProcessExitCode(nullptr));
  // A process that is still running reports STILL_ACTIVE, which is no result.
  EXPECT_EQ(kResultUnknownChildResult, ResultFromProcessExitCode(::GetCurrentProcess()));
}

TEST(InstallerResultTest, OnlyExitCodeOneAndUnknownAreInconclusive) {
  EXPECT_FALSE(IsConclusiveResult(kResultChildExitCode1));
  EXPECT_FALSE(IsConclusiveResult(kResultUnknownChildResult));
  EXPECT_TRUE(IsConclusiveResult(kResultChildExitCode2));
  EXPECT_TRUE(IsConclusiveResult(kResultSuccess));
  EXPECT_TRUE(IsSuccessResult(kResultSuccess));
  EXPECT_FALSE(IsSuccessResult(kResultNotFinished));
}

TEST(InstallerResultTest, AReportedFailureOutsideTheTableIsTheGeneralOne) {
  for (int code : {0, -100, 25, 1000}) EXPECT_EQ(kResultFailed, ReportedFailure(code)) << code;
  for (int code : {1, 7, 24}) EXPECT_EQ(code, ReportedFailure(code));
}

TEST(InstallerResultTest, MessageIds) {
  struct {
    int code;
    int message_id;
  } const kCases[] = {
      {kResultSuccess, 0},
      {kResultFailed, 37055},
      {kResultUninstallFailed, 37056},
      {kResultNotEnoughDiskSpace, 37071},
      {kResultCannotCreateFolder, 37059},
      {kResultFileInUse, 37063},
      {kResultFileCopyFailed, 37062},
      {kResultAnotherInstallerRunning, 37057},
      {kResultAnotherUiRunning, 0},
      {kResultInvalidInitialProcessHandle, 37055},
      {25, 0},
      {-1, 0},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.message_id, GetUIResultCodeMessageId(static_cast<InstallerResult>(c.code)))
        << c.code;
}

}  // namespace
}  // namespace installer
