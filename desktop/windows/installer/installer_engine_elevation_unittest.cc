// Elevation decisions for a standard user, through a stand-in for the
// security checks, and the folder-permission exchange with a real helper.

#include "desktop/windows/installer/installer_engine_elevation.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/process/process.h"
#include "base/win/registry.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/installer_command_line_options.h"
#include "desktop/windows/installer/installer_error.h"
#include "desktop/windows/installer/installer_switches.h"
#include "desktop/windows/installer/package_fetcher/test_payloads.h"
#include "desktop/windows/installer/service/object_access_reader.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/service_utils.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// EnableLUA under this key turns UAC on or off for the whole machine, so what a test writes here
// must be put back.
constexpr wchar_t kPoliciesKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// Replaces only the administrator check and inherits the rest, so a test process that has the
// rights to write the policy is still treated as a standard user.
class StandardUser : public SecurityUtilsImpl {
 public:
  bool IsUserAdmin(bool) override { return false; }
};

class ElevationTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallerError::CreateForCurrentThread();
    previous_factory_ = SetSecurityUtilsFactory(
        []() -> std::unique_ptr<SecurityUtils> { return std::make_unique<StandardUser>(); });
    // Asks for the right to set values under HKEY_LOCAL_MACHINE, which a process without
    // administrator rights normally lacks; the test then stops here.
    ASSERT_EQ(ERROR_SUCCESS,
              policies_.Create(HKEY_LOCAL_MACHINE, kPoliciesKey, KEY_QUERY_VALUE | KEY_SET_VALUE));
    // An absent value is remembered apart from a stored 0: TearDown deletes the value in the first
    // case and writes the old number in the second.
    had_value_ = policies_.ReadValueDW(L"EnableLUA", &old_value_) == ERROR_SUCCESS;
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
  }
  void TearDown() override {
    if (had_value_)
      policies_.WriteValue(L"EnableLUA", old_value_);
    else
      policies_.DeleteValue(L"EnableLUA");
    SetSecurityUtilsFactory(previous_factory_);
    InstallerError::DestroyForCurrentThread();
  }

  // No number removes the value, which is a different state from 0: the first test expects
  // elevation to be possible without the value and impossible with 0.
  void SetUac(std::optional<DWORD> enabled) {
    if (enabled)
      ASSERT_EQ(ERROR_SUCCESS, policies_.WriteValue(L"EnableLUA", *enabled));
    else
      policies_.DeleteValue(L"EnableLUA");
  }

  // |own| serves both as the command line handed over and as the source of the options; the folder
  // is the fixture's temporary one.
  bool Request(const base::CommandLine& own, bool permanent, base::win::ScopedHandle* undo,
               DWORD* pid) {
    InstallerCommandLineOptions options(std::make_unique<TrackingBlob>(), &own);
    return RequestFolderPermission(own, options, temp_.GetPath(), permanent, false, undo, pid);
  }

  SecurityUtilsFactory previous_factory_ = nullptr;
  base::win::RegKey policies_;
  bool had_value_ = false;
  DWORD old_value_ = 0;
  base::ScopedTempDir temp_;
};

TEST_F(ElevationTest, AStandardUserCanElevateUnlessUacIsOff) {
  SetUac(std::nullopt);
  EXPECT_TRUE(CanElevate());
  SetUac(1);
  EXPECT_TRUE(CanElevate());
  SetUac(0);
  EXPECT_FALSE(CanElevate());

  // EnableLUA is still 0 here, so the request has to fail although plain.exe is a helper that can
  // grant, as the next test shows.
  base::win::ScopedHandle undo;
  DWORD pid = 0;
  EXPECT_FALSE(Request(base::CommandLine(test::TestPayload(L"plain.exe")), true, &undo, &pid));
  EXPECT_EQ(kResultElevationFailed, GetInstallerErrorCode());
  EXPECT_FALSE(undo.is_valid());
}

// The helper is this product's own host, started elevated: it grants, and
// the engine keeps the undo event and the helper's id.
TEST_F(ElevationTest, FolderPermissionFromARealHelper) {
  SetUac(std::nullopt);
  base::win::ScopedHandle undo;
  DWORD pid = 0;
  ASSERT_TRUE(Request(base::CommandLine(test::TestPayload(L"plain.exe")), true, &undo, &pid));
  EXPECT_TRUE(undo.is_valid());
  EXPECT_NE(0u, pid);
  const base::Process helper = base::Process::Open(pid);
  int exit_code = -1;
  // A helper with a permanent grant has no undo to wait for and may be gone before it is opened;
  // that is accepted, and only one still running has to exit within 30 seconds.
  if (helper.IsValid()) {
    EXPECT_TRUE(helper.WaitForExitWithTimeout(std::chrono::seconds(30), &exit_code));
  }
}

// The helper may run as the administrator who consented: both events grant
// it, SYSTEM, Administrators and the user exactly what the helper asks for,
// and nothing to anyone else.
TEST_F(ElevationTest, PermissionEventsAdmitWhatTheHelperAsksFor) {
  SetUac(std::nullopt);
  base::win::ScopedHandle undo;
  DWORD pid = 0;
  // A temporary grant: the helper holds both events while it waits for undo.
  ASSERT_TRUE(Request(base::CommandLine(test::TestPayload(L"plain.exe")), false, &undo, &pid));
  // Terminate with a wait needs both rights: one to end the process, the other to wait for its
  // handle.
  base::Process helper = base::Process::Open(pid, PROCESS_TERMINATE | SYNCHRONIZE);
  // The event is found by the name derived from the folder, and READ_CONTROL is enough, as only
  // its security descriptor is read.
  base::win::ScopedHandle give(
      ::OpenEventW(READ_CONTROL, FALSE,
                   MakeKernelObjectName(kGivePermissionEventName, temp_.GetPath(), false).c_str()));
  // Each event is paired with its own mask. The comparisons below are for equality, so a right too
  // many fails the test just like one too few.
  for (const auto& [event, access] : {std::pair{give.get(), kGivePermissionEventAccess},
                                      std::pair{undo.get(), kUndoPermissionEventAccess}}) {
    test::ObjectAccess granted;
    ASSERT_TRUE(test::ReadObjectAccess(event, SE_KERNEL_OBJECT, access, &granted));
    EXPECT_EQ(access, granted.user) << granted.ToString();
    EXPECT_EQ(access, granted.system) << granted.ToString();
    EXPECT_EQ(access, granted.administrators) << granted.ToString();
    EXPECT_EQ(0u, granted.others) << granted.ToString();
    EXPECT_TRUE(granted.user_may_open);
  }
  // Not waited for: the helper would keep the grant a while after undo.
  if (helper.IsValid()) helper.Terminate(0, /*wait=*/true);
}

// UAC allows elevation here, so the failure comes from starting a program that does not exist in
// the fresh temporary folder.
TEST_F(ElevationTest, HelperThatCannotStart) {
  SetUac(std::nullopt);
  base::win::ScopedHandle undo;
  DWORD pid = 0;
  EXPECT_FALSE(
      Request(base::CommandLine(temp_.GetPath().Append(L"missing.exe")), false, &undo, &pid));
  EXPECT_EQ(kResultElevationFailed, GetInstallerErrorCode());
  InstallerResult code;
  std::string message;
  std::wstring path;
  GetInstallerError(&code, &message, &path);
  // A refusal because of UAC carries the same result code, so the text is what shows that the
  // start itself failed.
  EXPECT_NE(std::string::npos,
            message.find("Could not run the elevated process for grabbing install permissions"));
  EXPECT_FALSE(undo.is_valid());
}

// Covers only that the call succeeds on an unnamed event with default security; the resulting
// access is not read back.
TEST_F(ElevationTest, EventAccessForAdministrators) {
  base::win::ScopedHandle event(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  EXPECT_TRUE(FixEventACL(event.get()));
}

}  // namespace
}  // namespace installer
