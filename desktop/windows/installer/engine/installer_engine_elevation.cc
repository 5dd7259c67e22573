#include "desktop/windows/installer/engine/installer_engine_elevation.h"

#include <windows.h>

#include <aclapi.h>

#include <string>

#include "base/logging.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/win/registry.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/kernel_object_name.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/shared_object_security.h"
#include "desktop/windows/installer/service/user_names.h"

namespace installer {

namespace {

constexpr wchar_t kSystemPoliciesKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr wchar_t kEnableLuaValue[] = L"EnableLUA";

using ScopedSid = base::win::ScopedGeneric<base::win::NullHandleTraits<PSID, ::FreeSid>>;

// Events made by the engine for the helper, which may run as another
// account and opens them with |helper_access|: auto reset, not signalled.
// The engine itself waits for give and signals undo, and clears either when
// an earlier run's helper still holds it.
base::win::ScopedHandle CreateFolderEvent(const wchar_t* base_name, const base::FilePath& folder,
                                          DWORD helper_access, DWORD engine_access) {
  const std::wstring name = MakeKernelObjectName(base_name, folder, false);
  SharedObjectSecurity security(helper_access | engine_access, helper_access);
  return OpenOrCreateSharedObject(SharedObjectKind::kAutoResetEvent, name, &security,
                                  engine_access);
}

bool IsWindowsXpOrServer2003() {
  const base::win::Version version = base::win::GetVersion();
  return version == base::win::VERSION_XP || version == base::win::VERSION_SERVER_2003;
}

class InstallerEngineElevationImpl : public InstallerEngineElevation {
 public:
  bool RunElevated(ElevationRequest* request) override;
  bool GetFolderPermission(ElevationRequest* request, const base::FilePath& folder, bool permanent,
                           base::win::ScopedHandle* undo_event, DWORD* helper_pid) override;
  void RunPostElevationTasks(ElevationRequest* request) override {
    request->RunTasksAfterElevation();
  }
  void Finalize(ElevationRequest* request) override { request->FinalizeInstallation(); }

 private:
  static base::CommandLine MakeElevatedCommandLine(ElevationRequest* request);
  static bool AdoptElevatedRun(ElevationRequest* request);
};

base::CommandLine InstallerEngineElevationImpl::MakeElevatedCommandLine(ElevationRequest* request) {
  const base::CommandLine& own = *request->OwnCommandLine();
  base::CommandLine command_line = request->SettingsCommandLine();
  command_line.AppendSwitchASCII(switches::kParentPid, std::to_string(::GetCurrentProcessId()));
  command_line.SetProgram(own.GetProgram());
  request->Options().AppendSwitches(&command_line);
  if (own.HasSwitch(switches::kWaitForPackage)) {
    command_line.AppendSwitchNative(switches::kWaitForPackage,
                                    own.GetSwitchValueNative(switches::kWaitForPackage));
  }
  command_line.AppendSwitch(switches::kRunElevated);
  return command_line;
}

bool InstallerEngineElevationImpl::RunElevated(ElevationRequest* request) {
  LOG(INFO) << "Running the installer elevated.";
  if (!CanElevate())
    return SetInstallerError(kResultElevationFailed, "Cannot elevate with UAC disabled");
  if (request->OwnCommandLine()->HasSwitch(switches::kRunElevated)) {
    return SetInstallerError(kResultElevationFailed,
                             "This process should already be elevated, but isn't.");
  }
  const base::CommandLine command_line = MakeElevatedCommandLine(request);

  request->NotifyStartingNewMainProcess();
  base::Process process = GetOsServices()->RunElevated(command_line);
  if (!process.IsValid()) {
    request->NotifyReturnedToPreviousMainProcess();
    return AppendInstallerError("Could not run the elevated installer process");
  }
  const DWORD wait = ::WaitForSingleObject(process.Handle(), INFINITE);
  const DWORD wait_error = ::GetLastError();
  request->NotifyReturnedToPreviousMainProcess();
  if (wait == WAIT_FAILED) {
    return SetInstallerErrorFromWindowsError(kResultFailed,
                                             "Failed wait for the elevated installer", wait_error);
  }
  if (wait != WAIT_OBJECT_0) {
    return SetInstallerError(
        kResultFailed,
        "Unexpected result when waiting for the elevated installer: " + std::to_string(wait));
  }
  const InstallerResult result = ResultFromProcessExitCode(process.Handle());
  if (result != kResultSuccess)
    return SetInstallerError(result, "Elevated process returned an error.");
  return AdoptElevatedRun(request);
}

// The elevated run installed into a version folder of its choosing; what
// follows here works on that one.
bool InstallerEngineElevationImpl::AdoptElevatedRun(ElevationRequest* request) {
  const InstallationStatusLoaderFactory factory = request->StatusLoaderFactory();
  std::unique_ptr<InstallationStatusLoader> loader = factory ? factory() : nullptr;
  InstallerError error;
  std::string file_text;
  const std::unique_ptr<InstallationStatus> status =
      loader ? loader->Load(request->InstallFolder(), kStatusRecoveryNever, &error, &file_text)
             : nullptr;
  if (!status) {
    constexpr char kNoStatus[] = "Elevated process did not write new installation status";
    // A status file that is there but unusable is named first.
    if (error.failed())
      error.Append(kNoStatus);
    else
      error.Set(kResultFailed, kNoStatus);
    return SetInstallerError(error);
  }

  base::CommandLine* own = request->OwnCommandLine();
  own->RemoveSwitch(switches::kInstallSubfolder);
  own->AppendSwitchPath(switches::kInstallSubfolder, status->subfolder);
  if (own->HasSwitch(switches::kWaitForPackage)) {
    if (!request->RunPackageSetupAfterElevation())
      return AppendInstallerError("Cannot run post elevated actions");
    return true;
  }
  request->RunTasksAfterElevation();
  return true;
}

bool InstallerEngineElevationImpl::GetFolderPermission(ElevationRequest* request,
                                                       const base::FilePath& folder, bool permanent,
                                                       base::win::ScopedHandle* undo_event,
                                                       DWORD* helper_pid) {
  return RequestFolderPermission(*request->OwnCommandLine(), request->Options(), folder, permanent,
                                 request->IsUninstallation(), undo_event, helper_pid);
}

}  // namespace

std::unique_ptr<InstallerEngineElevation> CreateInstallerEngineElevation() {
  return std::make_unique<InstallerEngineElevationImpl>();
}

bool CanElevate() {
  if (GetSecurityUtils()->IsUserAdmin(true) || base::win::GetVersion() < base::win::VERSION_VISTA)
    return true;
  base::win::RegKey key;
  DWORD enabled = 1;
  if (key.Open(HKEY_LOCAL_MACHINE, kSystemPoliciesKey, KEY_QUERY_VALUE) != ERROR_SUCCESS ||
      key.ReadValueDW(kEnableLuaValue, &enabled) != ERROR_SUCCESS) {
    return true;
  }
  return enabled != 0;
}

bool FixEventACL(HANDLE event) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = ::GetSecurityInfo(event, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    PLOG_WITH_ERROR(ERROR, error) << "FixEventACL: failed to GetSecurityInfo";
    return false;
  }
  const base::win::ScopedLocalAlloc owned_descriptor(descriptor);

  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!::AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
    PLOG(ERROR) << "FixEventACL: failed to AllocateAndInitializeSid";
    return false;
  }
  const ScopedSid owned_sid(administrators);

  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPWSTR>(administrators);
  PACL new_dacl = nullptr;
  if (::SetEntriesInAclW(1, &access, dacl, &new_dacl) != ERROR_SUCCESS) {
    LOG(ERROR) << "FixEventACL: failed to SetEntriesInAcl";
    return false;
  }
  const base::win::ScopedLocalAlloc owned_dacl(new_dacl);
  if (::SetSecurityInfo(event, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        new_dacl, nullptr) != ERROR_SUCCESS) {
    LOG(ERROR) << "FixEventACL: failed to SetSecurityInfo";
    return false;
  }
  return true;
}

bool RequestFolderPermission(const base::CommandLine& own,
                             const InstallerCommandLineOptions& options,
                             const base::FilePath& folder, bool permanent, bool uninstall,
                             base::win::ScopedHandle* undo_event, DWORD* helper_pid) {
  LOG(INFO) << "Run an elevated process in order to " << (permanent ? "permanently" : "temporarily")
            << " give permissions on the"
            << "install folder to this process";
  if (!CanElevate())
    return SetInstallerError(kResultElevationFailed, "Cannot elevate with UAC disabled");
  std::wstring user;
  if (!GetCurrentUserName(&user))
    return SetInstallerError(kResultFailed, "Failed to obtain user name");
  VLOG(1) << "User name is" << user;

  base::CommandLine command_line(own.GetProgram());
  command_line.AppendSwitchPath(switches::kSetFolderPermission, folder);
  command_line.AppendSwitchNative(switches::kPermissionsForUser, user);
  if (permanent) command_line.AppendSwitch(switches::kPermanentPermissions);
  if (uninstall) command_line.AppendSwitch(switches::kRunUninstallBat);
  AppendCrashReporterPid(&command_line);
  options.AppendSwitches(&command_line);
  if (own.HasSwitch(switches::kWaitForPackage)) {
    command_line.AppendSwitchNative(switches::kWaitForPackage,
                                    own.GetSwitchValueNative(switches::kWaitForPackage));
  }
  command_line.AppendSwitchNative(switches::kInitialPid,
                                  own.GetSwitchValueNative(switches::kInitialPid));

  base::win::ScopedHandle give = CreateFolderEvent(
      kGivePermissionEventName, folder, kGivePermissionEventAccess, kGivePermissionEngineAccess);
  if (!give.is_valid()) {
    return SetInstallerError(kResultFailed,
                             "Failed to create event for communicating with the elevated process");
  }
  base::win::ScopedHandle undo = CreateFolderEvent(
      kUndoPermissionEventName, folder, kUndoPermissionEventAccess, kUndoPermissionEngineAccess);
  if (!undo.is_valid()) {
    return SetInstallerError(
        kResultFailed, "Failed to create undo event for communicating with the elevated process");
  }
  // There an elevated process may run as another user, who could not open
  // events of ours otherwise.
  if (IsWindowsXpOrServer2003() && (!FixEventACL(give.get()) || !FixEventACL(undo.get())))
    return SetInstallerError(kResultFailed, "Cannot fix ACL event");

  const base::Process helper = GetOsServices()->RunElevated(command_line);
  if (!helper.IsValid())
    return AppendInstallerError(
        "Could not run the elevated process for grabbing install permissions");
  const HANDLE waits[] = {helper.Handle(), give.get()};
  if (::WaitForMultipleObjects(std::size(waits), waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
    return SetInstallerErrorFromWindowsError(
        kResultElevationFailed, "Failed to wait for the elevated process", ::GetLastError());
  }
  *undo_event = std::move(undo);
  *helper_pid = ::GetProcessId(helper.Handle());
  return true;
}

}  // namespace installer
