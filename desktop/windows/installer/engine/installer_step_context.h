// What an installation step may ask of the run it belongs to: the frozen
// choices of the run, its one transaction, its folders, the status it builds
// and the one it replaces. The engine implements it; steps see the engine
// only through it. Every call comes on the engine's sequence, the one the
// steps run on.
#ifndef DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_STEP_CONTEXT_H_
#define DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_STEP_CONTEXT_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "desktop/windows/installer/result/install_operation.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/os_services.h"

namespace installer {

class InstallationFolderDetails;
class PlaceholderResolver;
class TrackingBlob;
class Transaction;

// The choices the steps act on, fixed for the whole run: from the settings
// (frozen before the run starts) and from this process's command line.
struct RunSettings {
  InstallOperation operation = InstallOperation::kNone;
  bool single_profile = false;
  bool import_browser_data = false;
  bool enable_browser_stats = false;
  std::wstring language;
  base::FilePath profile_folder;
  // A plain copy of the files: no shortcuts, tasks or default browser.
  bool copy_only = false;
  bool all_users = false;
  bool desktop_shortcut = false;
  bool start_menu_shortcut = false;
  bool quick_launch_shortcut = false;
  bool pin_to_taskbar = false;
  // An uninstallation also removes the user's profile.
  bool delete_profile = false;
  // What the browser's file and URL associations are to be.
  AssociationChoices associations;

  // This backend was started on an unpacked package (--inside-package).
  bool inside_package = false;
  bool autoupdate = false;
  std::string session_guid;
  // The value of --temp-folder, when given.
  std::optional<std::wstring> temp_folder;
};

// Whether a run unpacks the package straight into its version folder: the
// process was told where the package is (or is the one that fetches it).
// A repair of downloadable resources has no archive to unpack, whatever its
// command line says.
constexpr bool IsDirectUnpackingRun(InstallOperation operation, bool forwards_package_dir) {
  return operation != InstallOperation::kFixDownloadableResources && forwards_package_dir;
}

class InstallerStepContext {
 public:
  virtual const RunSettings& GetSettings() const = 0;
  // Every change a step makes to files or the registry runs through it, so
  // that a failed run is rolled back as a whole.
  virtual Transaction* GetTransaction() = 0;
  // The status of the installation found in the target folder; null when
  // there is none.
  virtual const InstallationStatus* GetExistingStatus() const = 0;
  // The installation folder joined with this run's version sub-folder.
  virtual base::FilePath GetVersionFolder() const = 0;
  // Where the package was unpacked.
  virtual base::FilePath GetPackageFolder() const = 0;
  // The same as GetVersionFolder().
  virtual base::FilePath GetInstallSubfolderPath() const = 0;
  // The installation folder as its details give it.
  virtual base::FilePath GetInstallFolder() const = 0;
  // The installation folder as the settings give it.
  virtual base::FilePath GetSettingsInstallFolder() const = 0;
  // The status this run builds and stores at its end.
  virtual InstallationStatus* GetNewStatus() = 0;
  virtual const InstallationFolderDetails* GetFolderDetails() const = 0;
  // The parent installer or the permission helper; 0 when there is none.
  virtual DWORD GetOtherInstallerPid() const = 0;
  virtual PlaceholderResolver* GetPlaceholderResolver() = 0;
  virtual bool HasTemporaryFolderPermission() const = 0;
  // While recording is on, the registry values written are added to the new
  // status.
  virtual void BeginRegistryRecording() = 0;
  virtual void EndRegistryRecording() = 0;
  // Passed to every observer of the run, for statistics.
  virtual void ReportImportantEvent(std::string_view name) = 0;
  virtual bool IsExistingInstallation() const = 0;
  // The package lacks some resource files, which are fetched later: the
  // version folder holds "minimal_install", or this run repairs them.
  virtual bool IsMinimalPackage() const = 0;
  // This process's executable lies in the version folder.
  virtual bool IsRunningFromVersionFolder() const = 0;
  // See IsDirectUnpackingRun().
  virtual bool IsDirectUnpacking() const = 0;
  // The tracking data of the process, as the command line brought it.
  virtual const TrackingBlob& GetTrackingData() const = 0;

 protected:
  virtual ~InstallerStepContext() = default;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_ENGINE_INSTALLER_STEP_CONTEXT_H_
