// The mode flags and the switches that carry them, one row per flag. The
// front end reads the switches of its own command line, lets an installation
// found in the folder decide what no switch decides, and writes the flags
// into the backend's command line, which the backend reads the same way; all
// three walk this table, so a flag and its switch are paired in one place.
#ifndef DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_FLAG_SWITCHES_H_
#define DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_FLAG_SWITCHES_H_

#include <algorithm>
#include <bitset>

#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/settings/settings_impl.h"

namespace installer {

using FlagBits = std::bitset<SettingsImpl::kFlagCount>;

// Where a flag's switch goes in the backend's command line.
enum class BackendLine {
  // Not written: the front end alone acts on it.
  kNotWritten,
  // An installation's or upgrade's, before its folder.
  kBeforeFolder,
  // An installation's or upgrade's, after its folder and language.
  kAfterFolder,
  // An uninstallation's; its switch is read only in uninstall runs.
  kUninstall,
};

// What an installation found in the folder recorded for a flag.
using RecordedFlag = RecordedChoice (*)(const InstallationFolderDetails& details, bool autoupdate);

struct FlagSwitch {
  SettingsImpl::Flag flag;
  // As the log shows it.
  const char* log_name;
  const char* name;
  // Read when |name| is absent.
  const char* fallback = nullptr;
  // The switch turns the flag on by being there; its value does not count.
  bool presence_only = false;
  BackendLine line = BackendLine::kNotWritten;
  // An upgrade keeps the mode the installation has, so only a fresh
  // installation is told it.
  bool fresh_only = false;
  // A plain copy leaves the system alone: it clears the flag and neither
  // reads nor writes its switch.
  bool touches_system = false;
  // Leaving a copy turns the flag back on unless its switch says otherwise.
  bool restored_after_copy = false;
  // Takes the same value whenever this flag takes one, unless its own switch
  // is given.
  SettingsImpl::Flag follower = SettingsImpl::kFlagCount;
  // What an installation in the folder decides when the switch is absent.
  RecordedFlag adopted = nullptr;
};

constexpr RecordedChoice ChoiceOf(bool value) { return value ? kChoiceOn : kChoiceOff; }

// In the order of the backend's command line.
inline constexpr FlagSwitch kFlagSwitches[] = {
    {.flag = SettingsImpl::kImportBrowserData,
     .log_name = "IMPORT_BROWSER_DATA",
     .name = switches::kImportBrowserData,
     .line = BackendLine::kBeforeFolder,
     .adopted = [](const InstallationFolderDetails& details,
                   bool) { return details.GetImportBrowserData(); }},
    {.flag = SettingsImpl::kEnableTarnaStats,
     .log_name = "ENABLE_TARNA_STATS",
     .name = switches::kEnableStats,
     .line = BackendLine::kBeforeFolder,
     .follower = SettingsImpl::kEnableInstallerStats,
     .adopted = [](const InstallationFolderDetails& details,
                   bool) { return details.GetEnableStats(); }},
    {.flag = SettingsImpl::kEnableInstallerStats,
     .log_name = "ENABLE_INSTALLER_STATS",
     .name = switches::kEnableInstallerStats,
     .line = BackendLine::kBeforeFolder},
    {.flag = SettingsImpl::kLaunchTarna,
     .log_name = "LAUNCH_TARNA",
     .name = switches::kLaunchTarna,
     .fallback = switches::kLaunchBrowser,
     .line = BackendLine::kBeforeFolder},
    {.flag = SettingsImpl::kSingleProfile,
     .log_name = "SINGLE_PROFILE",
     .name = switches::kSingleProfile,
     .line = BackendLine::kAfterFolder,
     .fresh_only = true},
    {.flag = SettingsImpl::kCopyOnly,
     .log_name = "COPY_ONLY",
     .name = switches::kCopyOnly,
     .line = BackendLine::kAfterFolder,
     .fresh_only = true},
    {.flag = SettingsImpl::kAllUsers,
     .log_name = "ALL_USERS_FLAG",
     .name = switches::kAllUsers,
     .line = BackendLine::kAfterFolder,
     .fresh_only = true,
     .touches_system = true},
    {.flag = SettingsImpl::kDefaultBrowser,
     .log_name = "DEFAULT_BROWSER",
     .name = switches::kSetDefaultBrowser,
     .line = BackendLine::kAfterFolder,
     .touches_system = true},
    {.flag = SettingsImpl::kStartMenuShortcut,
     .log_name = "START_MENU_SHORTCUT",
     .name = switches::kStartMenuShortcut,
     .line = BackendLine::kAfterFolder,
     .touches_system = true,
     .restored_after_copy = true,
     .adopted = [](const InstallationFolderDetails& details,
                   bool) { return ChoiceOf(details.HasStartMenuShortcut()); }},
    {.flag = SettingsImpl::kDesktopShortcut,
     .log_name = "DESKTOP_SHORTCUT",
     .name = switches::kDesktopShortcut,
     .line = BackendLine::kAfterFolder,
     .touches_system = true,
     .restored_after_copy = true,
     .adopted = [](const InstallationFolderDetails& details,
                   bool) { return ChoiceOf(details.HasDesktopShortcut()); }},
    {.flag = SettingsImpl::kQuickLaunchShortcut,
     .log_name = "QUICK_LAUNCH_SHORTCUT",
     .name = switches::kQuickLaunchShortcut,
     .line = BackendLine::kAfterFolder,
     .touches_system = true,
     .restored_after_copy = true,
     .adopted = [](const InstallationFolderDetails& details,
                   bool) { return ChoiceOf(details.HasQuickLaunchShortcut()); }},
    {.flag = SettingsImpl::kPinnedShortcut,
     .log_name = "PINNED_SHORTCUT",
     .name = switches::kPinToTaskbar,
     .line = BackendLine::kAfterFolder,
     .touches_system = true,
     .restored_after_copy = true,
     // An autoupdate does not pin what the user unpinned.
     .adopted =
         [](const InstallationFolderDetails& details, bool autoupdate) {
           return ChoiceOf(!details.GetPinnedItems().empty() || !autoupdate);
         }},
    {.flag = SettingsImpl::kInstallCompanion,
     .log_name = "INSTALL_COMPANION",
     .name = switches::kInstallCompanion,
     .presence_only = true,
     .touches_system = true},
    {.flag = SettingsImpl::kDeleteProfile,
     .log_name = "DELETE_PROFILE",
     .name = switches::kDeleteUserProfile,
     .line = BackendLine::kUninstall},
};

constexpr bool EveryFlagHasOneRow() {
  for (int flag = 0; flag < SettingsImpl::kFlagCount; ++flag) {
    if (std::count_if(std::begin(kFlagSwitches), std::end(kFlagSwitches),
                      [flag](const FlagSwitch& row) { return row.flag == flag; }) != 1)
      return false;
  }
  return true;
}
static_assert(EveryFlagHasOneRow());

constexpr const FlagSwitch& FlagSwitchOf(SettingsImpl::Flag flag) {
  return *std::find_if(std::begin(kFlagSwitches), std::end(kFlagSwitches),
                       [flag](const FlagSwitch& row) { return row.flag == flag; });
}

// How a flag is written, to the backend's command line and to the log.
constexpr const char* OneOrZero(bool value) { return value ? "1" : "0"; }

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SETTINGS_SETTINGS_FLAG_SWITCHES_H_
