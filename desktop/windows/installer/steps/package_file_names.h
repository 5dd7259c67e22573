// Names of the files a package and an installation folder hold that the
// steps read or write by name.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_PACKAGE_FILE_NAMES_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_PACKAGE_FILE_NAMES_H_

namespace installer {

// One relative path a line: the files of the version folder, and those of
// the installation folder's root.
inline constexpr wchar_t kFilesListName[] = L"files_list";
inline constexpr wchar_t kRootFilesListName[] = L"root_files_list";
inline constexpr wchar_t kStarterName[] = L"starter.exe";
inline constexpr wchar_t kPrefDefaultOverridesName[] = L"pref_default_overrides";
inline constexpr wchar_t kSetupHelperName[] = L"setup_helper.exe";
inline constexpr wchar_t kSetupHelper64Name[] = L"setup_helper_64.exe";
inline constexpr wchar_t kLegacyInstallationStatusName[] = L"installation_status.xml";
// Where the status files of earlier versions wait until their files are
// removed.
inline constexpr wchar_t kOldStatusFolderName[] = L"old_status";
inline constexpr wchar_t kInstallerPrefsName[] = L"installer_prefs.json";
// Written by the package fetcher into the package folder.
inline constexpr wchar_t kInstallerPrefsIncludeName[] = L"installer_prefs_include.json";
inline constexpr wchar_t kServerTrackingDataName[] = L"server_tracking_data";
// Present in the version folder while the installation lacks resource packs.
inline constexpr wchar_t kMinimalInstallMarkerName[] = L"minimal_install";
// Written by an uninstallation into the installation folder: removes what
// was still in use once the installer's processes have ended.
inline constexpr wchar_t kUninstallBatchName[] = L"k.bat";

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_PACKAGE_FILE_NAMES_H_
