// The folder-permission helper as the installer meets it: a real installer
// host started with the helper's switches, talking through named events.

#include "desktop/windows/installer/helpers/folder_permission_helper.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/strings/string_number_conversions.h"
#include "base/test/directory_link.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/engine/installer_engine.h"
#include "desktop/windows/installer/package_fetcher/test_payloads.h"
#include "desktop/windows/installer/result/installer_names.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/kernel_object_name.h"
#include "desktop/windows/installer/service/user_names.h"
#include "desktop/windows/installer/steps/cleanup_batch.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

constexpr DWORD kTimeoutMs = 30 * 1000;

base::win::ScopedHandle CreateFolderEvent(const wchar_t* base_name, const base::FilePath& folder,
                                          bool global) {
  const std::wstring name = MakeKernelObjectName(base_name, folder, global);
  return base::win::ScopedHandle(::CreateEventW(nullptr, FALSE, FALSE, name.c_str()));
}

class FolderPermissionHelperTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    folder_ = temp_.GetPath().Append(L"Tarna");
    ASSERT_TRUE(base::CreateDirectory(folder_));
    ASSERT_TRUE(GetCurrentUserName(&user_));
    give_ = CreateFolderEvent(kGivePermissionEventName, folder_, false);
    undo_ = CreateFolderEvent(kUndoPermissionEventName, folder_, false);
    ASSERT_TRUE(give_.is_valid() && undo_.is_valid());
  }

  base::CommandLine HelperCommandLine(bool with_user = true) {
    base::CommandLine command_line(test::TestPayload(L"plain.exe"));
    command_line.AppendSwitchPath(switches::kSetFolderPermission, folder_);
    if (with_user) command_line.AppendSwitchNative(switches::kPermissionsForUser, user_);
    return command_line;
  }

  base::Process Start(const base::CommandLine& command_line) {
    base::Process process = base::LaunchProcess(command_line, base::LaunchOptions());
    EXPECT_TRUE(process.IsValid());
    return process;
  }

  static int WaitForExit(const base::Process& process) {
    int exit_code = -1;
    EXPECT_TRUE(process.WaitForExitWithTimeout(std::chrono::milliseconds(kTimeoutMs), &exit_code));
    return exit_code;
  }

  bool Signalled(const base::win::ScopedHandle& event, DWORD timeout_ms = kTimeoutMs) {
    return ::WaitForSingleObject(event.get(), timeout_ms) == WAIT_OBJECT_0;
  }

  base::ScopedTempDir temp_;
  base::FilePath folder_;
  std::wstring user_;
  base::win::ScopedHandle give_;
  base::win::ScopedHandle undo_;
};

// A temporary grant is held until the installer signals undo, and a while
// after it, for the installer's last removals.
TEST_F(FolderPermissionHelperTest, TemporaryGrantLastsUntilUndo) {
  base::Process helper = Start(HelperCommandLine());
  ASSERT_TRUE(Signalled(give_));
  int exit_code = 0;
  EXPECT_FALSE(helper.WaitForExitWithTimeout(std::chrono::seconds(1), &exit_code));
  ASSERT_TRUE(::SetEvent(undo_.get()));
  const ULONGLONG undone = ::GetTickCount64();
  EXPECT_EQ(0, WaitForExit(helper));
  EXPECT_GE(::GetTickCount64() - undone, 9000u);
}

TEST_F(FolderPermissionHelperTest, PermanentGrantEndsAtOnce) {
  base::CommandLine command_line = HelperCommandLine();
  command_line.AppendSwitch(switches::kPermanentPermissions);
  base::Process helper = Start(command_line);
  ASSERT_TRUE(Signalled(give_));
  EXPECT_EQ(0, WaitForExit(helper));
}

// A user the system does not know cannot be granted anything.
TEST_F(FolderPermissionHelperTest, UnknownUserIsNotSignalled) {
  base::CommandLine command_line = HelperCommandLine(/*with_user=*/false);
  command_line.AppendSwitchNative(switches::kPermissionsForUser, L"no such user here");
  EXPECT_EQ(0, WaitForExit(Start(command_line)));
  EXPECT_FALSE(Signalled(give_, 0));
}

// Whether a log file of the installer's processes holds |line|.
bool Logged(const std::string& line) {
  base::FilePath temp;
  if (!base::GetTempDir(&temp)) return false;
  base::FileEnumerator logs(temp.Append(GetInstallerFolderName()), false,
                            base::FileEnumerator::FILES, L"*.log");
  for (base::FilePath log = logs.Next(); !log.empty(); log = logs.Next()) {
    std::string text;
    if (base::ReadFileToString(log, &text) && text.find(line) != std::string::npos) return true;
  }
  return false;
}

// The helper runs elevated and the batch lies where the user could write it
// while the grant lasted: it runs only a batch exactly as the installer
// writes them, for this folder, and from a copy of its own. Without a user
// there is nothing to grant; the batch is still seen to.
TEST_F(FolderPermissionHelperTest, RunsOnlyTheInstallersOwnCleanupBatch) {
  const base::FilePath leftover = folder_.Append(L"leftover.dll");
  const base::FilePath marker = folder_.Append(L"other command ran");
  const base::FilePath outside = temp_.GetPath().Append(L"not the installation's");
  CleanupBatch cleanup;
  cleanup.pids = {::GetCurrentProcessId(), 0, 0};
  cleanup.files = {leftover};
  const std::string own = BuildCleanupBatch(cleanup);
  CleanupBatch elsewhere = cleanup;
  elsewhere.files = {outside};
  struct Case {
    const char* name;
    std::string batch;
    bool runs;
    std::string logged;
  };
  const Case cases[] = {
      {"as written", own, true, "Starting the cleanup batch of " + folder_.AsUTF8Unsafe()},
      {"with a command added", own + "echo ran> \"" + marker.AsUTF8Unsafe() + "\"\n", false,
       "not one the installer wrote"},
      {"deleting outside the folder", BuildCleanupBatch(elsewhere), false,
       "it deletes " + outside.AsUTF8Unsafe()},
  };
  // The batch lies in the installation that the helper's program belongs to.
  const base::FilePath setup = folder_.Append(L"setup.exe");
  ASSERT_TRUE(base::CopyFile(test::TestPayload(L"plain.exe"), setup));
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const base::FilePath batch = folder_.Append(kUninstallBatchFileName);
    ASSERT_TRUE(base::WriteFile(leftover, "x") && base::WriteFile(outside, "x"));
    ASSERT_TRUE(base::WriteFile(batch, test.batch));
    base::CommandLine command_line = HelperCommandLine(/*with_user=*/false);
    command_line.SetProgram(setup);
    command_line.AppendSwitch(switches::kRunUninstallBat);
    EXPECT_EQ(0, WaitForExit(Start(command_line)));
    EXPECT_FALSE(Signalled(give_, 0));
    // The batch's only look at the processes ends at once under Wine, so a
    // batch that runs is done within a few seconds.
    for (int i = 0; i < 50 && base::PathExists(batch); ++i) ::Sleep(100);
    if (!test.runs) ::Sleep(2000);
    EXPECT_EQ(!test.runs, base::PathExists(leftover));
    EXPECT_EQ(!test.runs, base::PathExists(batch));
    EXPECT_TRUE(base::PathExists(outside));
    EXPECT_FALSE(base::PathExists(marker));
    EXPECT_TRUE(Logged(test.logged));
    base::DeleteFile(batch);
  }
}

// The helper grants on the installation folder of this run only: a new
// folder, one that holds only what a failed run leaves, or one that holds an
// installation for one user, reached with no link on the way. Its command line comes from a process
// of the user, who could name any folder there.
TEST_F(FolderPermissionHelperTest, GrantsOnlyOnAnInstallationFolderForOneUser) {
  const auto write_status = [](const base::FilePath& folder, bool all_users) {
    InstallationStatus status(kStatusSourcePrimary);
    status.all_users = all_users;
    status.path = folder;
    status.subfolder = base::FilePath(L"1.0");
    return JsonInstallationStatusWriter::Write(status, folder.Append(kInstallationStatusFileName));
  };
  const base::FilePath own = temp_.GetPath().Append(L"OwnInstallation");
  ASSERT_TRUE(base::CreateDirectory(own));
  ASSERT_TRUE(write_status(own, false));
  const base::FilePath all_users = temp_.GetPath().Append(L"AllUsers");
  ASSERT_TRUE(base::CreateDirectory(all_users));
  ASSERT_TRUE(write_status(all_users, true));
  const base::FilePath other = temp_.GetPath().Append(L"Windows");
  ASSERT_TRUE(base::CreateDirectory(other));
  ASSERT_TRUE(base::WriteFile(other.Append(L"system.ini"), "[boot]\r\n"));
  const base::FilePath link = temp_.GetPath().Append(L"Link");
  const base::test::LinkKind link_kind = base::test::CreateDirectoryLink(link, own);
  ASSERT_NE(base::test::LinkKind::kNone, link_kind);
  const base::FilePath through_link = link.Append(L"Tarna");
  ASSERT_TRUE(base::CreateDirectory(own.Append(L"Tarna")));
  // What a run that failed leaves.
  const base::FilePath failed_run = temp_.GetPath().Append(L"FailedRun");
  ASSERT_TRUE(base::CreateDirectory(failed_run));
  ASSERT_TRUE(base::WriteFile(failed_run.Append(kInstallerPrefsFileName), "{}"));

  const struct {
    base::FilePath folder;
    bool granted;
  } kCases[] = {
      {own, true},
      {failed_run, true},
      {all_users, false},
      {other, false},
      {link, false},
      {through_link, false},
      {base::FilePath(L"Tarna"), false},
  };
  for (const auto& [folder, granted] : kCases) {
    folder_ = folder;
    give_ = CreateFolderEvent(kGivePermissionEventName, folder_, false);
    undo_ = CreateFolderEvent(kUndoPermissionEventName, folder_, false);
    base::CommandLine command_line = HelperCommandLine();
    command_line.AppendSwitch(switches::kPermanentPermissions);
    EXPECT_EQ(0, WaitForExit(Start(command_line)));
    EXPECT_EQ(granted, Signalled(give_, 0)) << folder.value();
  }
  EXPECT_TRUE(base::test::RemoveDirectoryLink(link, link_kind));
}

class FolderPermissionWaitTest : public FolderPermissionHelperTest {
 protected:
  void SetUp() override {
    FolderPermissionHelperTest::SetUp();
    package_ = temp_.GetPath().Append(L"package");
    ASSERT_TRUE(base::CreateDirectory(package_));
    ASSERT_TRUE(base::CopyFile(test::TestPayload(L"plain.exe"), package_.Append(L"setup.exe")));
    ready_ = CreateFolderEvent(kPackageReadyEventName, folder_, true);
    interrupted_ = CreateFolderEvent(kInterruptionEventName, folder_, true);
    ASSERT_TRUE(ready_.is_valid() && interrupted_.is_valid());
  }

  // As the installer starts it: --wait-for-package without a value, and the
  // package folder among the package switches.
  base::Process StartWaiting(const base::FilePath& helper = test::TestPayload(L"plain.exe")) {
    base::CommandLine command_line = HelperCommandLine();
    command_line.SetProgram(helper);
    command_line.AppendSwitch(switches::kPermanentPermissions);
    command_line.AppendSwitch(switches::kWaitForPackage);
    command_line.AppendSwitchPath(switches::kPackageDir, package_);
    command_line.AppendSwitchASCII(switches::kInitialPid, std::to_string(::GetCurrentProcessId()));
    return Start(command_line);
  }

  base::FilePath package_;
  base::win::ScopedHandle ready_;
  base::win::ScopedHandle interrupted_;
};

// The package's setup.exe gets the grant switches and gives the grant.
TEST_F(FolderPermissionWaitTest, PackageReadyStartsItsSetup) {
  base::Process helper = StartWaiting();
  EXPECT_FALSE(Signalled(give_, 500));
  ASSERT_TRUE(::SetEvent(ready_.get()));
  EXPECT_TRUE(Signalled(give_));
  EXPECT_EQ(0, WaitForExit(helper));
}

// A setup.exe left beside the helper's program, in the folder the user
// downloaded the installer to, never runs with the helper's rights; nor does
// anything when the package folder has no setup.exe.
TEST_F(FolderPermissionWaitTest, ProgramBesideTheHelperNeverRuns) {
  const base::FilePath downloads = temp_.GetPath().Append(L"Downloads");
  ASSERT_TRUE(base::CreateDirectory(downloads));
  const base::FilePath helper = downloads.Append(L"tarna_installer.exe");
  ASSERT_TRUE(base::CopyFile(test::TestPayload(L"plain.exe"), helper));
  // Planted: were it started, it would grant and signal as the helper does.
  ASSERT_TRUE(base::CopyFile(test::TestPayload(L"plain.exe"), downloads.Append(L"setup.exe")));
  ASSERT_TRUE(base::DeleteFile(package_.Append(L"setup.exe")));

  base::Process waiting = StartWaiting(helper);
  ASSERT_TRUE(::SetEvent(ready_.get()));
  EXPECT_EQ(0, WaitForExit(waiting));
  EXPECT_FALSE(Signalled(give_, 1000));
}

TEST_F(FolderPermissionWaitTest, InterruptionStartsNothing) {
  base::Process helper = StartWaiting();
  ASSERT_TRUE(::SetEvent(interrupted_.get()));
  EXPECT_EQ(0, WaitForExit(helper));
  EXPECT_FALSE(Signalled(give_, 1000));
}

}  // namespace
}  // namespace installer
