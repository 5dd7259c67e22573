/*
 * Covers the failure value in both its uses: through the calling thread's record, and as a plain
 * local. The fixture gives each of its tests a fresh record and removes it afterwards, so no state
 * passes between tests. The tests outside the fixture start without a record and rely on that
 * removal.
 */
#include "desktop/windows/installer/result/installer_error.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/win/windows_error_text.h"

namespace installer {
namespace {

class InstallerErrorTest : public testing::Test {
 protected:
  void SetUp() override { InstallerError::CreateForCurrentThread(); }
  void TearDown() override { InstallerError::DestroyForCurrentThread(); }

  // Reads through the three-pointer getter, which copies, so a test can call this repeatedly while
  // it goes on changing the record.
  static void ExpectRecord(InstallerResult code, std::string_view message, std::wstring_view path) {
    InstallerResult actual_code;
    std::string actual_message;
    std::wstring actual_path;
    GetInstallerError(&actual_code, &actual_message, &actual_path);
    EXPECT_EQ(code, actual_code);
    EXPECT_EQ(message, actual_message);
    EXPECT_EQ(path, actual_path);
  }
};

TEST_F(InstallerErrorTest, FreshRecordIsEmpty) { ExpectRecord(kResultSuccess, "", L""); }

TEST_F(InstallerErrorTest, AppendKeepsTheFirstFailuresContext) {
  EXPECT_FALSE(SetInstallerError(kResultCannotCreateFolder, "Cannot create", L"C:\\x"));
  // No code or path is given, so those of the folder failure stay and only the message grows.
  EXPECT_FALSE(AppendInstallerError("Cannot prepare package"));
  ExpectRecord(kResultCannotCreateFolder, "Cannot create\nCannot prepare package", L"C:\\x");

  // Here both are given, so they replace the earlier ones, while the two older message lines are
  // kept.
  AppendInstallerError("Copy failed", kResultFileCopyFailed, L"C:\\y");
  ExpectRecord(kResultFileCopyFailed, "Cannot create\nCannot prepare package\nCopy failed",
               L"C:\\y");

  // Set replaces everything, the path included.
  SetInstallerError(kResultFailed, "Again");
  ExpectRecord(kResultFailed, "Again", L"");
}

// The line break is added without checking for an empty message, so the text becomes "\nonly"
// rather than "only".
TEST_F(InstallerErrorTest, AppendToAnEmptyMessageStartsWithALineBreak) {
  AppendInstallerError("only", kResultFailed);
  ExpectRecord(kResultFailed, "\nonly", L"");
  EXPECT_EQ(kResultFailed, GetInstallerErrorCode());
}

TEST_F(InstallerErrorTest, ThreadWithoutRecordIsHarmlessAndSeparate) {
  SetInstallerError(kResultFailed, "main thread", L"C:\\main");
  // The outputs start with values that differ from the expected ones, so the checks below fail if
  // the getter leaves them untouched or a setter returns true.
  InstallerResult code = kResultFailed;
  std::string message = "stale";
  std::wstring path = L"stale";
  bool set_result = true;
  bool append_result = true;
  // The new thread's pointer starts as null, whatever the main thread holds. Joining before the
  // checks makes the captured results complete and safe to read.
  std::thread([&] {
    set_result = SetInstallerError(kResultElevationFailed, "worker");
    append_result = AppendInstallerError("worker", kResultElevationFailed);
    GetInstallerError(&code, &message, &path);
  }).join();
  EXPECT_FALSE(set_result);
  EXPECT_FALSE(append_result);
  EXPECT_EQ(kResultSuccess, code);
  EXPECT_EQ("", message);
  EXPECT_EQ(L"", path);
  // The worker's calls must not have reached the main thread's record.
  ExpectRecord(kResultFailed, "main thread", L"C:\\main");
}

// A value passed explicitly needs no thread record, and names a Windows
// error in the log's form.
TEST(InstallerErrorValueTest, AWindowsErrorIsNamedAfterTheMessage) {
  InstallerError error;
  EXPECT_FALSE(error.failed());
  EXPECT_FALSE(error.SetFromWindowsError(kResultCannotCreateFolder, "Cannot create folder",
                                         ERROR_ACCESS_DENIED, L"C:\\x"));
  EXPECT_FALSE(error.Append("Could not create installation folder"));
  EXPECT_TRUE(error.failed());
  EXPECT_EQ(kResultCannotCreateFolder, error.code);
  EXPECT_EQ(L"C:\\x", error.path);
  // The Windows text belongs to the first line; the caller's explanation follows on a second one.
  EXPECT_EQ("Cannot create folder: " + base::win::GetWindowsErrorText(ERROR_ACCESS_DENIED) +
                "\nCould not create installation folder",
            error.message);
  // Filling a local value must not create a thread record as a side effect.
  EXPECT_EQ(nullptr, InstallerError::GetForCurrentThread());
}

TEST(InstallerErrorNoRecordTest, DestroyedRecordReadsAsSuccess) {
  InstallerError::CreateForCurrentThread();
  SetInstallerError(kResultFailed, "x");
  InstallerError::DestroyForCurrentThread();
  // The record held a failure when it was destroyed, so reading success shows that the pointer was
  // cleared too.
  EXPECT_EQ(nullptr, InstallerError::GetForCurrentThread());
  EXPECT_EQ(kResultSuccess, GetInstallerErrorCode());
}

}  // namespace
}  // namespace installer
