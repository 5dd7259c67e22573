// Elevation decisions for a standard user, through a stand-in for the
// security checks; the folder-permission exchange with a real helper; and an
// elevated run, with a stand-in for the consent prompt and for the engine
// that asks for it.

#include "desktop/windows/installer/engine/installer_engine_elevation.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/win/registry.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/package_fetcher/test_payloads.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/result/installer_result.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/kernel_object_name.h"
#include "desktop/windows/installer/service/object_access_reader.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

constexpr wchar_t kPoliciesKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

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
    ASSERT_EQ(ERROR_SUCCESS,
              policies_.Create(HKEY_LOCAL_MACHINE, kPoliciesKey, KEY_QUERY_VALUE | KEY_SET_VALUE));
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

  void SetUac(std::optional<DWORD> enabled) {
    if (enabled)
      ASSERT_EQ(ERROR_SUCCESS, policies_.WriteValue(L"EnableLUA", *enabled));
    else
      policies_.DeleteValue(L"EnableLUA");
  }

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
  if (helper.IsValid()) {
    EXPECT_TRUE(helper.WaitForExitWithTimeout(std::chrono::seconds(30), &exit_code));
  }
}

// The helper may run as the administrator who consented: both events grant
// it, SYSTEM and Administrators exactly what the helper asks for, the user
// that and what the engine asks for, and nothing to anyone else.
TEST_F(ElevationTest, PermissionEventsAdmitWhatTheHelperAsksFor) {
  SetUac(std::nullopt);
  base::win::ScopedHandle undo;
  DWORD pid = 0;
  // A temporary grant: the helper holds both events while it waits for undo.
  ASSERT_TRUE(Request(base::CommandLine(test::TestPayload(L"plain.exe")), false, &undo, &pid));
  base::Process helper = base::Process::Open(pid, PROCESS_TERMINATE | SYNCHRONIZE);
  base::win::ScopedHandle give(
      ::OpenEventW(READ_CONTROL, FALSE,
                   MakeKernelObjectName(kGivePermissionEventName, temp_.GetPath(), false).c_str()));
  for (const auto& [event, access, engine_access] :
       {std::tuple{give.get(), kGivePermissionEventAccess, kGivePermissionEngineAccess},
        std::tuple{undo.get(), kUndoPermissionEventAccess, kUndoPermissionEngineAccess}}) {
    test::ObjectAccess granted;
    ASSERT_TRUE(test::ReadObjectAccess(event, SE_KERNEL_OBJECT, access, &granted));
    EXPECT_EQ(access | engine_access, granted.user) << granted.ToString();
    EXPECT_EQ(access, granted.system) << granted.ToString();
    EXPECT_EQ(access, granted.administrators) << granted.ToString();
    EXPECT_EQ(0u, granted.others) << granted.ToString();
    EXPECT_TRUE(granted.user_may_open);
  }
  // Not waited for: the helper would keep the grant a while after undo.
  if (helper.IsValid()) helper.Terminate(0, /*wait=*/true);
}

// Try Again at once after a temporary grant: the first helper still holds
// both events for its tail after undo, and the second request uses them. Its
// helper grants once the first one has taken its grant back, so that neither
// puts back an access list with the other's grant in it or without it.
TEST_F(ElevationTest, ARetryWhileTheEarlierHelperHoldsItsEvents) {
  SetUac(std::nullopt);
  base::win::ScopedHandle undo;
  DWORD pid = 0;
  ASSERT_TRUE(Request(base::CommandLine(test::TestPayload(L"plain.exe")), false, &undo, &pid));
  base::Process first = base::Process::Open(pid);
  ASSERT_TRUE(first.IsValid());
  ASSERT_TRUE(::SetEvent(undo.get()));
  undo.reset();

  base::win::ScopedHandle second_undo;
  DWORD second_pid = 0;
  const bool granted =
      Request(base::CommandLine(test::TestPayload(L"plain.exe")), true, &second_undo, &second_pid);
  ASSERT_TRUE(granted) << GetInstallerError().message;
  int exit_code = -1;
  EXPECT_TRUE(first.WaitForExitWithTimeout(std::chrono::seconds(5), &exit_code));
  const base::Process second = base::Process::Open(second_pid);
  if (second.IsValid()) {
    EXPECT_TRUE(second.WaitForExitWithTimeout(std::chrono::seconds(30), &exit_code));
  }
}

TEST_F(ElevationTest, HelperThatCannotStart) {
  SetUac(std::nullopt);
  base::win::ScopedHandle undo;
  DWORD pid = 0;
  EXPECT_FALSE(
      Request(base::CommandLine(temp_.GetPath().Append(L"missing.exe")), false, &undo, &pid));
  const InstallerError error = GetInstallerError();
  EXPECT_EQ(kResultElevationFailed, error.code);
  EXPECT_NE(
      std::string::npos,
      error.message.find("Could not run the elevated process for grabbing install permissions"));
  EXPECT_FALSE(undo.is_valid());
}

TEST_F(ElevationTest, EventAccessForAdministrators) {
  base::win::ScopedHandle event(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  EXPECT_TRUE(FixEventACL(event.get()));
}

// What the consent prompt would start, and what it starts instead: a
// process that ends with the exit code the test chose.
struct ElevatedRunRecord {
  std::vector<base::CommandLine> started;
  DWORD exit_code = 0;
  // The version subfolder the elevated run writes into its status; none
  // when it wrote no status.
  std::optional<base::FilePath> subfolder;
  // Why the status it left could not be used, when it was unusable.
  InstallerError status_error;
};
ElevatedRunRecord* g_elevated_run = nullptr;

class ConsentThatRunsAnExitCode : public OsServicesImpl {
 public:
  base::Process RunElevated(const base::CommandLine& command_line) override {
    g_elevated_run->started.push_back(command_line);
    base::FilePath system;
    base::PathService::Get(base::DIR_SYSTEM, &system);
    base::CommandLine exit(system.Append(L"cmd.exe"));
    exit.AppendArg(L"/c");
    exit.AppendArg(L"exit " + std::to_wstring(g_elevated_run->exit_code));
    base::LaunchOptions options;
    options.start_hidden = true;
    return base::LaunchProcess(exit, options);
  }
};

class StatusOfTheElevatedRun : public InstallationStatusLoader {
 public:
  std::unique_ptr<InstallationStatus> Load(const base::FilePath&, int, InstallerError* error,
                                           std::string*) override {
    if (!g_elevated_run->subfolder) {
      if (g_elevated_run->status_error.failed()) *error = g_elevated_run->status_error;
      return nullptr;
    }
    auto status = std::make_unique<InstallationStatus>();
    status->subfolder = *g_elevated_run->subfolder;
    return status;
  }
};

// The engine's side of an elevated run, as it was called.
class RecordingRequest : public ElevationRequest {
 public:
  explicit RecordingRequest(const base::CommandLine& own)
      : own_(own), options_(std::make_unique<TrackingBlob>(), &own_) {}

  base::CommandLine* OwnCommandLine() override { return &own_; }
  const InstallerCommandLineOptions& Options() const override { return options_; }
  base::CommandLine SettingsCommandLine() const override {
    base::CommandLine settings(base::FilePath(L"C:\\settings-only.exe"));
    settings.AppendSwitch("a-setting");
    return settings;
  }
  base::FilePath InstallFolder() const override { return base::FilePath(L"C:\\Tarna"); }
  bool IsUninstallation() const override { return false; }
  InstallationStatusLoaderFactory StatusLoaderFactory() const override {
    return []() -> std::unique_ptr<InstallationStatusLoader> {
      return std::make_unique<StatusOfTheElevatedRun>();
    };
  }
  void NotifyStartingNewMainProcess() override { calls += "start "; }
  void NotifyReturnedToPreviousMainProcess() override { calls += "return "; }
  bool RunPackageSetupAfterElevation() override {
    calls += "package-setup ";
    return true;
  }
  void RunTasksAfterElevation() override { calls += "tasks "; }
  void FinalizeInstallation() override { calls += "finalize "; }

  std::string calls;

 private:
  base::CommandLine own_;
  InstallerCommandLineOptions options_;
};

class ElevatedRunTest : public ElevationTest {
 protected:
  void SetUp() override {
    ElevationTest::SetUp();
    SetUac(std::nullopt);
    g_elevated_run = &record_;
    previous_services_ = SetOsServicesFactory([]() -> std::unique_ptr<OsServices> {
      return std::make_unique<ConsentThatRunsAnExitCode>();
    });
  }
  void TearDown() override {
    SetOsServicesFactory(previous_services_);
    g_elevated_run = nullptr;
    ElevationTest::TearDown();
  }

  static base::CommandLine OwnCommandLine() {
    base::CommandLine own(base::FilePath(L"C:\\Downloads\\setup.exe"));
    own.AppendSwitchPath(switches::kInstallSubfolder, base::FilePath(L"1.0.0.0"));
    return own;
  }

  ElevatedRunRecord record_;
  OsServicesFactory previous_services_ = nullptr;
};

// The elevated run gets this program with the run's settings, and what
// follows here works on the version folder it chose.
TEST_F(ElevatedRunTest, AnElevatedRunIsAdoptedHere) {
  record_.subfolder = base::FilePath(L"2.0.0.0");
  RecordingRequest request(OwnCommandLine());
  ASSERT_TRUE(CreateInstallerEngineElevation()->RunElevated(&request));

  ASSERT_EQ(1u, record_.started.size());
  const base::CommandLine& elevated = record_.started[0];
  EXPECT_EQ(L"C:\\Downloads\\setup.exe", elevated.GetProgram().value());
  EXPECT_TRUE(elevated.HasSwitch("a-setting"));
  EXPECT_TRUE(elevated.HasSwitch(switches::kRunElevated));
  EXPECT_EQ(std::to_string(::GetCurrentProcessId()),
            elevated.GetSwitchValueASCII(switches::kParentPid));
  EXPECT_EQ("start return tasks ", request.calls);
  EXPECT_EQ(L"2.0.0.0",
            request.OwnCommandLine()->GetSwitchValuePath(switches::kInstallSubfolder).value());
}

// A run that waits for its package hands that on to the package's setup.exe
// rather than doing the user's part itself.
TEST_F(ElevatedRunTest, ARunThatWaitsForItsPackageHandsItOn) {
  record_.subfolder = base::FilePath(L"2.0.0.0");
  base::CommandLine own = OwnCommandLine();
  own.AppendSwitchPath(switches::kWaitForPackage, base::FilePath(L"C:\\Package"));
  RecordingRequest request(own);
  ASSERT_TRUE(CreateInstallerEngineElevation()->RunElevated(&request));

  ASSERT_EQ(1u, record_.started.size());
  EXPECT_EQ(L"C:\\Package",
            record_.started[0].GetSwitchValuePath(switches::kWaitForPackage).value());
  EXPECT_EQ("start return package-setup ", request.calls);
}

// Nothing of the user's part follows an elevated run that failed, left no
// status, or was asked for from a process that is already the elevated one.
TEST_F(ElevatedRunTest, NothingFollowsAnElevatedRunThatFailed) {
  const struct {
    const char* name;
    DWORD exit_code;
    bool writes_status;
    bool already_elevated;
    InstallerResult result;
    const char* calls;
  } kCases[] = {
      {"exit code", ResultToExitCode(kResultInsufficientPrivileges), true, false,
       kResultInsufficientPrivileges, "start return "},
      {"no status", 0, false, false, kResultFailed, "start return "},
      {"already elevated", 0, true, true, kResultElevationFailed, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    record_ = {};
    record_.exit_code = c.exit_code;
    if (c.writes_status) record_.subfolder = base::FilePath(L"2.0.0.0");
    base::CommandLine own = OwnCommandLine();
    if (c.already_elevated) own.AppendSwitch(switches::kRunElevated);
    RecordingRequest request(own);

    EXPECT_FALSE(CreateInstallerEngineElevation()->RunElevated(&request));
    EXPECT_EQ(c.result, GetInstallerErrorCode());
    EXPECT_EQ(c.calls, request.calls);
    EXPECT_EQ(c.already_elevated ? 0u : 1u, record_.started.size());
    EXPECT_EQ(L"1.0.0.0",
              request.OwnCommandLine()->GetSwitchValuePath(switches::kInstallSubfolder).value());
  }
}

// The report of an elevated run whose status file is unusable names that
// file and why, before its own line.
TEST_F(ElevatedRunTest, AnUnusableStatusIsNamed) {
  record_.status_error.Set(kResultFailed, "Tarna JSON status file, damaged",
                           L"C:\\Tarna\\installation_status.json");
  RecordingRequest request(OwnCommandLine());
  EXPECT_FALSE(CreateInstallerEngineElevation()->RunElevated(&request));

  const InstallerError error = GetInstallerError();
  EXPECT_EQ(kResultFailed, error.code);
  EXPECT_EQ(L"C:\\Tarna\\installation_status.json", error.path);
  EXPECT_EQ(
      "Tarna JSON status file, damaged\nElevated process did not write new installation status",
      error.message);
}

}  // namespace
}  // namespace installer
