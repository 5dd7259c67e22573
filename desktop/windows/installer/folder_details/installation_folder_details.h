// What is known about one candidate installation folder: whether the path
// can be used, whether its volumes have room, and, when an installation is
// there already, what it looks like (its status, shortcuts, pins, handlers,
// tracking data, stored choices, experiments, profile and language). Made
// and initialised on a worker by the fetcher, then read-only on the thread
// that asked for it.
#ifndef DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_H_
#define DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "desktop/windows/installer/result/installer_error.h"

namespace installer {

struct InstallationStatus;

enum FolderStatus : int {
  kFolderUsable = 0,
  kFolderInvalid = 1,
  kFolderNotEnoughSpace = 2,
};

// Whether a run can go on from a folder of |status|. An uninstallation only
// frees space, so a drive short of it must not keep a user from one.
constexpr bool IsFolderFitFor(FolderStatus status, bool uninstall) {
  return status == kFolderUsable || (uninstall && status == kFolderNotEnoughSpace);
}

// A stored choice that an installation may not have recorded.
enum RecordedChoice : int {
  kChoiceNotRecorded = -1,
  kChoiceOff = 0,
  kChoiceOn = 1,
};

struct LowSpaceVolume {
  // "C:".
  std::wstring volume;
  int64_t required_megabytes = 0;

  friend bool operator==(const LowSpaceVolume&, const LowSpaceVolume&) = default;
};

class InstallationFolderDetails {
 public:
  virtual ~InstallationFolderDetails() = default;

  // Inspects |path|; may block on the disk, the registry and the shell.
  virtual void Initialize(const base::FilePath& path, int recovery_mode) = 0;

  // The loaded status of an existing installation, or null.
  virtual const InstallationStatus* GetStatusRecord() const = 0;
  virtual const base::FilePath& GetPath() const = 0;
  // The path itself when it is a folder, else its nearest existing ancestor;
  // empty when none was found.
  virtual const base::FilePath& GetNearestExistingFolder() const = 0;
  virtual FolderStatus GetStatus() const = 0;
  virtual const std::vector<LowSpaceVolume>& GetLowSpaceVolumes() const = 0;
  virtual bool IsExistingInstallation() const = 0;
  // The folder holds the browser's starter although no status was found.
  virtual bool HasStarter() const = 0;
  // Why the folder's status file was unusable, and which file it was.
  virtual const InstallerError& GetStatusError() const = 0;
  virtual const std::string& GetStatusFileText() const = 0;
  virtual const std::wstring& GetWelcomeUrl() const = 0;
  virtual bool HasDesktopShortcut() const = 0;
  virtual RecordedChoice GetEnableStats() const = 0;
  virtual bool HasWriteAccess() const = 0;
  virtual RecordedChoice GetImportBrowserData() const = 0;
  virtual bool IsHttpHandler() const = 0;
  virtual const std::wstring& GetLanguage() const = 0;
  virtual int GetReserved() const = 0;
  virtual const std::vector<base::FilePath>& GetPinnedItems() const = 0;
  virtual const std::vector<base::FilePath>& GetSecondaryPinnedItems() const = 0;
  virtual const base::FilePath& GetProfileFolder() const = 0;
  virtual bool HasQuickLaunchShortcut() const = 0;
  virtual const base::FilePath& GetStartMenuFolder() const = 0;
  virtual bool HasStartMenuFolder() const = 0;
  virtual const std::string& GetTrackingData() const = 0;
  virtual bool IsDesktopShortcutForOtherTarget() const = 0;
  virtual bool ArePinnedItemsForOtherTarget() const = 0;
  virtual bool IsQuickLaunchShortcutForOtherTarget() const = 0;
  virtual bool IsStartMenuShortcutForOtherTarget() const = 0;
  virtual RecordedChoice GetSingleProfile() const = 0;
  virtual bool HasStartMenuShortcut() const = 0;
  // The feature's state as the installation recorded it.
  virtual bool IsFeatureEnabled(std::string_view name) const = 0;
};

using InstallationFolderDetailsFactory = std::unique_ptr<InstallationFolderDetails> (*)();

// New, uninitialised details from the process-wide factory. Thread-safe.
std::unique_ptr<InstallationFolderDetails> CreateInstallationFolderDetails();
// Replaces the factory and returns the previous one.
InstallationFolderDetailsFactory SetInstallationFolderDetailsFactory(
    InstallationFolderDetailsFactory factory);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_FOLDER_DETAILS_INSTALLATION_FOLDER_DETAILS_H_
