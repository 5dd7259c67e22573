#include "desktop/windows/installer/helpers/folder_permission_helper.h"

#include <windows.h>

#include <aclapi.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/strings/string_number_conversions.h"
#include "base/win/newer_windows_functions.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/engine/installer_engine.h"
#include "desktop/windows/installer/engine/installer_engine_elevation.h"
#include "desktop/windows/installer/package_fetcher/download_signature.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/runner/main_process_installer_runner_impl.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/installation_status_reader.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/kernel_object_name.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/shared_object_security.h"

namespace installer {
namespace {

// The installer signals undo as it resets, while its last deferred file
// removals may still be running; the grant outlives that by this much.
constexpr DWORD kUndoDelayMilliseconds = 10 * 1000;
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

// A grant on the same folder by the helper of an earlier run is taken back
// (after its tail) before this one reads the access list it will put back:
// otherwise each would put back the other's. Waited for this long at most.
constexpr wchar_t kGrantLockName[] = L"TarnaInstaller/GiveInstallPermission/Lock";
constexpr DWORD kEarlierGrantWaitMilliseconds = 3 * kUndoDelayMilliseconds;

// An installation of this product that is not for all users: one for all
// users is installed by the elevated backend itself, never with a grant to a
// user, and a grant there would hand the folder that SYSTEM and every user run
// from to one user. The user could not have written the status file of a
// folder that needs a grant; it is read as data all the same.
bool HoldsInstallationForOneUser(const base::FilePath& folder) {
  std::string text;
  if (!ReadStatusFileText(folder.Append(kInstallationStatusFileName), &text)) return false;
  const std::unique_ptr<InstallationStatusReader> reader =
      CreateInstallationStatusReader(kStatusSourcePrimary);
  const std::unique_ptr<InstallationStatus> status =
      reader ? reader->Read(text, kStatusSourcePrimary) : nullptr;
  return status && !status->all_users;
}

// Nothing but the records that every run writes there whatever its end (its
// preferences and tracking data), as a run that failed leaves the folder, or
// nothing at all.
bool HoldsOnlyRecordsOfEarlierRuns(const base::FilePath& folder) {
  base::FileEnumerator entries(folder, false,
                               base::FileEnumerator::FILES | base::FileEnumerator::DIRECTORIES);
  for (base::FilePath entry = entries.Next(); !entry.empty(); entry = entries.Next()) {
    const std::wstring name = entry.BaseName().value();
    if (entries.GetInfo().IsDirectory() || entries.GetInfo().IsReparsePoint() ||
        (!base::FilePath::CompareEqualIgnoreCase(name, kInstallerPrefsFileName) &&
         !base::FilePath::CompareEqualIgnoreCase(name, kServerTrackingDataFileName)))
      return false;
  }
  return true;
}

// The folder the grant is for, held open from its checks until the grant is
// taken back, so that it cannot be renamed or replaced by a link meanwhile.
// The command line that names it comes from a process of the user, who may
// have written anything there, so the folder is judged here: the
// installation folder of this run is an absolute path that reaches the folder
// itself, with no junction or link on the way or at its end (the path of the
// open handle is the path asked), and it is a new folder, one that holds
// only what a failed run leaves, or the folder of an installation of this
// product for one user.
class GrantedFolder {
 public:
  explicit GrantedFolder(const base::FilePath& folder) : folder_(folder) {}

  bool Open() {
    if (!folder_.IsAbsolute() || folder_.ReferencesParent() || folder_.DirName() == folder_) {
      LOG(ERROR) << "Not a folder to grant permissions on: " << folder_.value();
      return false;
    }
    if (!base::DirectoryExists(folder_) && !base::CreateDirectory(folder_)) return false;
    // Without FILE_SHARE_DELETE: held, it can be neither renamed nor removed.
    hold_.reset(::CreateFileW(folder_.value().c_str(),
                              READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    base::FilePath reached;
    if (!hold_.is_valid() ||
        !base::win::GetFileInformationByHandleEx(hold_.get(), FileAttributeTagInfo, &tag,
                                                 sizeof(tag)) ||
        !base::GetPathOfHandle(hold_.get(), &reached)) {
      PLOG(ERROR) << "Cannot open the folder to grant permissions on: " << folder_.value();
      return false;
    }
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !base::FilePath::CompareEqualIgnoreCase(reached.StripTrailingSeparators().value(),
                                                folder_.StripTrailingSeparators().value())) {
      LOG(ERROR) << "Refusing permissions on " << folder_.value() << ", which leads to "
                 << reached.value();
      return false;
    }
    if (!HoldsOnlyRecordsOfEarlierRuns(folder_) && !HoldsInstallationForOneUser(folder_)) {
      LOG(ERROR) << "Refusing permissions on " << folder_.value()
                 << ", which holds no installation of this product for one user";
      return false;
    }
    return true;
  }

  // The access list as it is, kept to be put back.
  bool Read() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(hold_.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          &old_dacl_, nullptr, &descriptor) != ERROR_SUCCESS) {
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
  // By name, so that the change reaches what the folder holds already; the
  // name is still the held folder's, which the checks above found at it.
  bool Set(PACL dacl) {
    return ::SetNamedSecurityInfoW(const_cast<wchar_t*>(folder_.value().c_str()), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                   nullptr) == ERROR_SUCCESS;
  }

  const base::FilePath folder_;
  base::win::ScopedFileHandle hold_;
  // Points into |descriptor_|.
  PACL old_dacl_ = nullptr;
  base::win::ScopedLocalAlloc descriptor_;
};

// Held from before the folder's access list is read until the grant is taken
// back. Only the helpers, which are elevated, take it.
class GrantLock {
 public:
  GrantLock() = default;
  GrantLock(const GrantLock&) = delete;
  GrantLock& operator=(const GrantLock&) = delete;
  ~GrantLock() {
    if (taken_) ::ReleaseMutex(mutex_.get());
  }

  bool Take(const base::FilePath& folder) {
    SharedObjectSecurity security(MUTEX_ALL_ACCESS);
    mutex_ = OpenOrCreateSharedObject(SharedObjectKind::kMutex,
                                      MakeKernelObjectName(kGrantLockName, folder, false),
                                      &security, SYNCHRONIZE | MUTEX_MODIFY_STATE);
    if (!mutex_.is_valid()) return false;
    const DWORD wait = ::WaitForSingleObject(mutex_.get(), kEarlierGrantWaitMilliseconds);
    taken_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    LOG_IF(ERROR, !taken_) << "The grant of an earlier run on " << folder.value()
                           << " is still in place";
    return taken_;
  }

 private:
  base::win::ScopedHandle mutex_;
  bool taken_ = false;
};

void GrantFolderPermission(const base::CommandLine& command_line, const base::FilePath& folder) {
  const base::win::ScopedHandle give =
      OpenFolderEvent(kGivePermissionEventName, folder, false, kGivePermissionEventAccess);
  const base::win::ScopedHandle undo =
      OpenFolderEvent(kUndoPermissionEventName, folder, false, kUndoPermissionEventAccess);
  GrantLock lock;
  if (!give.is_valid() || !undo.is_valid() || !lock.Take(folder)) return;

  GrantedFolder granted(folder);
  if (!granted.Open() || !granted.Read() ||
      !granted.Grant(command_line.GetSwitchValueNative(switches::kPermissionsForUser))) {
    return;
  }
  if (!::SetEvent(give.get()) || command_line.HasSwitch(switches::kPermanentPermissions)) return;
  ::WaitForSingleObject(undo.get(), INFINITE);
  ::Sleep(kUndoDelayMilliseconds);
  granted.Restore();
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
  base::CommandLine setup(folder.Append(kSetupFileName));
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
