// The installation's settings: the chosen operation, the installation folder
// and what is known about it, the language and the mode flags (copy only,
// all users, shortcuts, default browser, statistics and so on). The front end
// builds them from the command line, the tracking data and the registry, lets
// the user or the silent controller change them, and turns them into the
// backend's command line; the backend builds them again from that line.
// Main thread only; folder details are fetched on the task scheduler.
//
// Completion contract: every folder change that SetInstallFolder,
// SetInstallFolderText, RefreshFolderDetails or SetMode asks for ends in
// exactly one OnPathChanged on every observer, after the call has returned:
// when new folder details arrive, or, when the folder stays as it is, from a
// task posted to the main thread. A newer request replaces an older one that
// has not ended yet, so an observer that waits for OnPathChanged after any of
// these calls is always answered. (Frozen settings drop late details; the
// controllers freeze them only once they no longer wait.)
#ifndef DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_H_
#define DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "desktop/windows/installer/avro_stats/stats_records.h"
#include "desktop/windows/installer/result/install_operation.h"
#include "desktop/windows/installer/service/os_services.h"

namespace base {
class CommandLine;
}

namespace installer {

class InstallationFolderDetails;

// Why the current folder cannot be installed to.
enum InvalidReason : int {
  kSettingsValid = 0,
  kInvalidInstallPath = 1,
  kNotEnoughDiskSpace = 2,
  kNoInstallationToUninstall = 3,
};

enum InstallMode : int {
  kInstallModeAllUsers = 0,
  kInstallModeCurrentUser = 1,
  kInstallModeStandalone = 2,
};

// Not owned by the settings; remove an observer before destroying it.
class SettingsObserver {
 public:
  virtual ~SettingsObserver() = default;
  // A mode flag changed.
  virtual void OnSettingsChanged() {}
  virtual void OnLanguageChanged() {}
  // The folder's details, the operation and the invalid reason are known.
  virtual void OnPathChanged() {}
};

class Settings {
 public:
  virtual ~Settings() = default;

  // |sources| is a set of InstallFolderSource bits.
  virtual base::FilePath GetDefaultInstallFolder(int sources) const = 0;
  // The folders that count as "not chosen by the user" in the present mode.
  virtual std::vector<base::FilePath> GetDefaultInstallFolders() const = 0;
  virtual InstallOperation GetOperation() const = 0;
  virtual InvalidReason GetInvalidReason() const = 0;
  virtual SettingsSummary GetSettingsSummary() const = 0;
  virtual const InstallationFolderDetails& GetFolderDetails() const = 0;
  virtual bool IsFetchingFolderDetails() const = 0;
  virtual void AddObserver(SettingsObserver* observer) = 0;
  virtual void RemoveObserver(SettingsObserver* observer) = 0;

  // Setters return whether the change was made. Frozen settings refuse all.
  virtual bool SetLaunchTarna(bool value) = 0;
  virtual bool SetDefaultBrowser(bool value) = 0;
  virtual bool SetImportBrowserData(bool value) = 0;
  virtual bool SetEnableInstallerStats(bool value) = 0;
  virtual bool SetEnableTarnaStats(bool value) = 0;
  virtual bool SetDesktopShortcut(bool value) = 0;
  virtual bool SetStartMenuShortcut(bool value) = 0;
  virtual bool SetQuickLaunchShortcut(bool value) = 0;
  virtual bool SetDeleteProfile(bool value) = 0;
  virtual bool SetInstallCompanion(bool value) = 0;
  virtual bool SetMode(InstallMode mode) = 0;
  virtual bool CanChangeSettings() const = 0;
  virtual bool CanCreateShortcuts() const = 0;
  virtual bool CanRegisterWithWindows() const = 0;
  virtual bool IsFreshInstall() const = 0;
  virtual bool IsSingleStreamInstallation() const = 0;
  virtual bool SetCopyOnly(bool value) = 0;
  virtual bool SetSingleProfile(bool value) = 0;
  virtual bool SetAllUsers(bool value) = 0;
  virtual bool SetInstallFolder(const base::FilePath& path) = 0;
  virtual bool SetInstallFolderText(const std::wstring& text) = 0;
  virtual void RefreshFolderDetails() = 0;
  virtual bool SetLanguage(const std::wstring& language) = 0;

  virtual bool GetLaunchTarna() const = 0;
  virtual bool GetDefaultBrowser() const = 0;
  virtual bool GetImportBrowserData() const = 0;
  virtual bool GetEnableInstallerStats() const = 0;
  virtual bool GetEnableTarnaStats() const = 0;
  virtual bool GetDesktopShortcut() const = 0;
  virtual bool GetStartMenuShortcut() const = 0;
  virtual bool GetQuickLaunchShortcut() const = 0;
  virtual bool GetPinnedShortcut() const = 0;
  virtual bool GetDeleteProfile() const = 0;
  virtual bool GetInstallCompanion() const = 0;
  virtual InstallMode GetMode() const = 0;
  virtual bool GetCopyOnly() const = 0;
  virtual bool GetSingleProfile() const = 0;
  virtual bool GetAllUsers() const = 0;
  virtual base::FilePath GetInstallFolder() const = 0;
  virtual const std::wstring& GetLanguage() const = 0;
  virtual const base::FilePath& GetProfileFolder() const = 0;
  // Copies the browser-data import switches of this process onto
  // |command_line|.
  virtual void CopyImportSwitches(base::CommandLine* command_line) const = 0;
  // The backend's command line, without a program. With |no_launch| the
  // backend does not start the browser at the end.
  virtual base::CommandLine ToCommandLine(bool no_launch) const = 0;
  virtual bool IsModifiable() const = 0;
  virtual void SetModifiable(bool modifiable) = 0;
  virtual int GetArchitecture() const = 0;
  virtual bool HasNoPayloadManager() const = 0;
  virtual bool ShouldRunImmediately() const = 0;
};

// The value of a boolean switch: "yes" and "true" in any case, or a decimal
// number that is not 0 (only its leading digits count). Anything else,
// including an empty value, is false.
bool ParseBoolSwitchValue(const std::wstring& value);

// What the association set-up after an installation needs of |settings|.
AssociationChoices GetAssociationChoices(const Settings& settings, bool silent);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_H_
