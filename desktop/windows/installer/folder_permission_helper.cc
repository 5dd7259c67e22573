#include "desktop/windows/installer/folder_permission_helper.h"

#include <windows.h>

#include <aclapi.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/strings/string_number_conversions.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/installer_command_line_options.h"
#include "desktop/windows/installer/installer_engine.h"
#include "desktop/windows/installer/installer_engine_elevation.h"
#include "desktop/windows/installer/installer_switches.h"
#include "desktop/windows/installer/package_fetcher/download_signature.h"
#include "desktop/windows/installer/runner/main_process_installer_runner_impl.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/service_utils.h"

namespace installer {
namespace {

// The installer signals undo as it resets, while its last deferred file
// removals may still be running; the grant outlives that by this much.
constexpr DWORD kUndoDelayMilliseconds = 10 * 1000;

constexpr wchar_t kPackageSetupName[] = L"setup.exe";

// The switches that the package's setup.exe needs to repeat the grant.
const std::vector<std::string>& PackageSetupSwitches() {
  static const std::vector<std::string> kSwitches = {
      switches::kCrashReporterPid, switches::kSetFolderPermission, switches::kPermissionsForUser,
      switches::kPermanentPermissions};
  return kSwitches;
}

base::win::ScopedHandle OpenFolderEvent(const wchar_t* base_name, const base::FilePath& folder,
                                        bool global, DWORD access) {
  const std::wstring name = MakeKernelObjectName(base_name, folder, global);
  return base::win::ScopedHandle(::OpenEventW(access, FALSE, name.c_str()));
}

// The folder's access list as it was, kept to be put back.
class FolderAccess {
 public:
  explicit FolderAccess(const base::FilePath& folder) : folder_(folder) {}

  bool Read() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(folder_.value().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, &old_dacl_, nullptr,
                                &descriptor) != ERROR_SUCCESS) {
      return false;
    }
    descriptor_.reset(descriptor);
    return true;
  }

  // Full control for |user| on the folder and everything below it, added to
  // what the folder allows already. The deny entries are left alone: they
  // are judged against this process's token, which is not the user's.
  bool Grant(const std::wstring& user) {
    base::win::ScopedLocalAlloc new_dacl;
    if (!MergeAccessGrant(old_dacl_, user, GENERIC_ALL, /*weaken_own_deny_entries=*/false,
                          &new_dacl)) {
      return false;
    }
    return !new_dacl.is_valid() || Set(static_cast<PACL>(new_dacl.get()));
  }

  bool Restore() { return Set(old_dacl_); }

 private:
  bool Set(PACL dacl) {
    return ::SetNamedSecurityInfoW(const_cast<wchar_t*>(folder_.value().c_str()), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                   nullptr) == ERROR_SUCCESS;
  }

  const base::FilePath folder_;
  // Points into |descriptor_|.
  PACL old_dacl_ = nullptr;
  base::win::ScopedLocalAlloc descriptor_;
};

void GrantFolderPermission(const base::CommandLine& command_line, const base::FilePath& folder) {
  const base::win::ScopedHandle give =
      OpenFolderEvent(kGivePermissionEventName, folder, false, kGivePermissionEventAccess);
  const base::win::ScopedHandle undo =
      OpenFolderEvent(kUndoPermissionEventName, folder, false, kUndoPermissionEventAccess);
  if (!give.is_valid() || !undo.is_valid() || !base::CreateDirectory(folder)) return;

  FolderAccess access(folder);
  if (!access.Read() ||
      !access.Grant(command_line.GetSwitchValueNative(switches::kPermissionsForUser))) {
    return;
  }
  if (!::SetEvent(give.get()) || command_line.HasSwitch(switches::kPermanentPermissions)) return;
  ::WaitForSingleObject(undo.get(), INFINITE);
  ::Sleep(kUndoDelayMilliseconds);
  access.Restore();
}

// The package folder as the installer that started this helper names it:
// the value of --wait-for-package, or the package switches beside it (the
// front end passes the folder, or the prefix of its attempts, that way).
base::FilePath FindPackageFolder(const base::CommandLine& command_line) {
  const base::FilePath waited = command_line.GetSwitchValuePath(switches::kWaitForPackage);
  if (!waited.empty()) return waited;
  InstallerCommandLineOptions options(std::make_unique<TrackingBlob>(), &command_line);
  return options.GetPackageDir();
}

// This process is elevated and the package folder is the user's: the
// program is started by its full path, and held against changes from the
// check of its signature until it has ended, so that nothing else runs
// with these rights.
void RunPackageSetup(const base::CommandLine& command_line) {
  const base::FilePath folder = FindPackageFolder(command_line);
  if (!folder.IsAbsolute()) return;
  base::CommandLine setup(folder.Append(kPackageSetupName));
  const base::win::ScopedFileHandle held = base::HoldFileUnchanged(setup.GetProgram());
  if (!held.is_valid() || !IsDownloadSignatureAccepted(setup.GetProgram())) return;
  setup.CopySwitchesFrom(command_line, PackageSetupSwitches());
  base::LaunchOptions options;
  options.wait = true;
  base::LaunchProcess(setup, options);
}

// The package is fetched by the installer that started this helper; once it
// is ready its own setup.exe takes over, and gets the grant from here.
void WaitForPackageAndRunSetup(const base::CommandLine& command_line,
                               const base::FilePath& folder) {
  const base::win::ScopedHandle ready =
      OpenFolderEvent(kPackageReadyEventName, folder, true, kInstallationEventAccess);
  const base::win::ScopedHandle interrupted =
      OpenFolderEvent(kInterruptionEventName, folder, true, kInstallationEventAccess);
  unsigned initial_pid = 0;
  if (!ready.is_valid() || !interrupted.is_valid() ||
      !base::StringToUint(command_line.GetSwitchValueNative(switches::kInitialPid), &initial_pid)) {
    return;
  }
  const base::Process initial = base::Process::Open(initial_pid, kFrontEndProcessAccess);
  if (!initial.IsValid()) return;

  const HANDLE waits[] = {ready.get(), interrupted.get(), initial.Handle()};
  if (::WaitForMultipleObjects(std::size(waits), waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;

  RunPackageSetup(command_line);
}

}  // namespace

void RunFolderPermissionHelper(const base::CommandLine& command_line) {
  if (!command_line.HasSwitch(switches::kPermissionsForUser)) return;
  const base::FilePath folder = command_line.GetSwitchValuePath(switches::kSetFolderPermission);
  if (!command_line.HasSwitch(switches::kWaitForPackage)) {
    GrantFolderPermission(command_line, folder);
  } else if (command_line.HasSwitch(switches::kInitialPid)) {
    WaitForPackageAndRunSetup(command_line, folder);
  }
}

}  // namespace installer
