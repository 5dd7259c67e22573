// The engine's ways out of its own rights and process: re-running the
// installation elevated, getting write access to the folder from an elevated
// helper, the tasks that follow an elevated run in the user's context, and
// the finishing touches of a successful installation. The engine calls them
// on its sequence; each may block it while another process runs.
#ifndef DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_ENGINE_ELEVATION_H_
#define DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_ENGINE_ELEVATION_H_

#include <windows.h>

#include <memory>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/installation_status_loader.h"

namespace installer {

class InstallerCommandLineOptions;

// The events of one folder-permission exchange (local namespace, named with
// MakeKernelObjectName for the folder): the helper signals the first once
// its grant is in place, and takes a temporary grant back after the second.
inline constexpr wchar_t kGivePermissionEventName[] = L"TarnaInstaller/GiveInstallPermission";
inline constexpr wchar_t kUndoPermissionEventName[] = L"TarnaInstaller/GiveInstallPermission/Undo";
// What the helper, which may run as another account, opens them with: it
// signals the first and waits for the second.
inline constexpr DWORD kGivePermissionEventAccess = EVENT_MODIFY_STATE;
inline constexpr DWORD kUndoPermissionEventAccess = SYNCHRONIZE;
// What the engine opens them with: it waits for the first and signals the
// second, and clears the signal of either that an earlier run left.
inline constexpr DWORD kGivePermissionEngineAccess = SYNCHRONIZE | EVENT_MODIFY_STATE;
inline constexpr DWORD kUndoPermissionEngineAccess = EVENT_MODIFY_STATE;

// What an elevation needs of the run it takes out of this process, as the
// engine gives it: the run's folder and operation, this process's command
// line and the run's settings as switches, and the engine's own part around
// another main process and after an elevated run.
class ElevationRequest {
 public:
  // This process's command line; adopting an elevated run points its
  // version subfolder at the one that run chose.
  virtual base::CommandLine* OwnCommandLine() = 0;
  virtual const InstallerCommandLineOptions& Options() const = 0;
  // The run's settings as the switches of another installer process, which
  // leaves starting the browser to this one.
  virtual base::CommandLine SettingsCommandLine() const = 0;
  virtual base::FilePath InstallFolder() const = 0;
  virtual bool IsUninstallation() const = 0;
  virtual InstallationStatusLoaderFactory StatusLoaderFactory() const = 0;
  // While another process is the installation's main one.
  virtual void NotifyStartingNewMainProcess() = 0;
  virtual void NotifyReturnedToPreviousMainProcess() = 0;
  // Hands an adopted elevated run that waits for its package over to the
  // package's setup.exe.
  virtual bool RunPackageSetupAfterElevation() = 0;
  // The user's part after an elevated run, and after a successful
  // installation or upgrade.
  virtual void RunTasksAfterElevation() = 0;
  virtual void FinalizeInstallation() = 0;

 protected:
  ~ElevationRequest() = default;
};

class InstallerEngineElevation {
 public:
  virtual ~InstallerEngineElevation() = default;

  // Runs this installation again elevated and waits for it. False with the
  // error record filled.
  virtual bool RunElevated(ElevationRequest* request) = 0;
  // Asks an elevated helper for write access to |folder|. On success a
  // temporary grant leaves its undo event in |undo_event| (signalled when
  // the engine no longer needs it) and the helper's id in |helper_pid|.
  virtual bool GetFolderPermission(ElevationRequest* request, const base::FilePath& folder,
                                   bool permanent, base::win::ScopedHandle* undo_event,
                                   DWORD* helper_pid) = 0;
  virtual void RunPostElevationTasks(ElevationRequest* request) = 0;
  // After the steps of an installation or upgrade have all succeeded.
  virtual void Finalize(ElevationRequest* request) = 0;
};

// Elevation through the system's consent prompt, as SecurityUtils and
// OsServices offer it.
std::unique_ptr<InstallerEngineElevation> CreateInstallerEngineElevation();

// Whether this process could be elevated: an administrator (a filtered one
// too), a Windows without UAC, or UAC not switched off by policy.
bool CanElevate();

// Gives BUILTIN\Administrators full access to |event|, which the elevated
// helper must open on systems where an elevated process runs as another
// user.
bool FixEventACL(HANDLE event);

// The elevated helper's side of GetFolderPermission, for a process whose
// command line is |own|: starts |own|'s program as the helper for |folder|
// and waits until it has granted the permission or ended. |uninstall| asks
// the helper to start the uninstallation's batch file when it is done.
bool RequestFolderPermission(const base::CommandLine& own,
                             const InstallerCommandLineOptions& options,
                             const base::FilePath& folder, bool permanent, bool uninstall,
                             base::win::ScopedHandle* undo_event, DWORD* helper_pid);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_ENGINE_ELEVATION_H_
