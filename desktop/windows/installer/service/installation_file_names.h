// The names of the files and folders that the installer reads or writes by
// name in a package, an unpack folder, a version folder, an installation
// folder or a profile folder: each name once, for every process and layer.
// Constant; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_FILE_NAMES_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_FILE_NAMES_H_

namespace installer {

// The installer program a package carries, and its copy in an unpack folder.
inline constexpr wchar_t kSetupFileName[] = L"setup.exe";
// One relative path a line: the files of the version folder, and those of
// the installation folder's root. In an unpack folder, the additional files
// the fetcher placed there.
inline constexpr wchar_t kFilesListFileName[] = L"files_list";
inline constexpr wchar_t kRootFilesListFileName[] = L"root_files_list";
// The browser's start-up program in the installation folder.
inline constexpr wchar_t kStarterFileName[] = L"starter.exe";
// The taskbar helpers of the version folder.
inline constexpr wchar_t kSetupHelperFileName[] = L"setup_helper.exe";
inline constexpr wchar_t kSetupHelper64FileName[] = L"setup_helper_64.exe";
// The version folder's resources, among them the partner's edition files,
// which the profile keeps copies of.
inline constexpr wchar_t kResourcesFolderName[] = L"resources";
inline constexpr wchar_t kCustomPartnerContentFileName[] = L"custom_partner_content.json";
inline constexpr wchar_t kTrackingUserAgentFileName[] = L"tracking_user_agent.json";
// A component's installer in its folder: the component's name followed by
// this. The suite's went by the companion's name in older packages.
inline constexpr wchar_t kComponentInstallerSuffix[] = L"_setup.exe";
inline constexpr wchar_t kSuiteComponentName[] = L"suite";
inline constexpr wchar_t kCompanionInstallerFileName[] = L"companion_setup.exe";

// The status of an installation, in its folder, and the legacy one.
inline constexpr wchar_t kInstallationStatusFileName[] = L"installation_status.json";
inline constexpr wchar_t kLegacyInstallationStatusFileName[] = L"installation_status.xml";
// Where the status files of earlier versions wait until their files are
// removed, named after the file with a dot and the seconds since 1970 of the
// move appended.
inline constexpr wchar_t kOldStatusFolderName[] = L"old_status";

// The installer's preferences in the installation folder, and those the
// fetcher writes into the package folder for them.
inline constexpr wchar_t kInstallerPrefsFileName[] = L"installer_prefs.json";
inline constexpr wchar_t kInstallerPrefsIncludeFileName[] = L"installer_prefs_include.json";
// The default-preference overrides fetched for the campaign.
inline constexpr wchar_t kPrefDefaultOverridesFileName[] = L"pref_default_overrides";
inline constexpr wchar_t kServerTrackingDataFileName[] = L"server_tracking_data";
// Present in the version folder while the installation lacks resource packs.
inline constexpr wchar_t kMinimalInstallMarkerFileName[] = L"minimal_install";
// Written by an uninstallation into the installation folder: removes what
// was still in use once the installer's processes have ended.
inline constexpr wchar_t kUninstallBatchFileName[] = L"k.bat";

// The browser writes these into every profile folder it makes.
inline constexpr wchar_t kLocalStateFileName[] = L"Local State";
inline constexpr wchar_t kPreferencesFileName[] = L"Preferences";

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_FILE_NAMES_H_
