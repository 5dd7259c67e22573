// The keys of installer_prefs.json, which the installation writes for the
// browser and later installers read back. None holds a dot: each is a
// top-level key. Constant; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLER_PREFS_KEYS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLER_PREFS_KEYS_H_

namespace installer {

inline constexpr char kWelcomeUrlPref[] = "welcome-url";
inline constexpr char kSingleProfilePref[] = "single_profile";
inline constexpr char kProfilePathPref[] = "profile_path";
inline constexpr char kLanguagePref[] = "language";
inline constexpr char kLastInstallationGuidPref[] = "last_installation_guid";
inline constexpr char kInstallerIdPref[] = "installer_id";
inline constexpr char kInstallerExperimentsPref[] = "installer-experiments";
inline constexpr char kAllInstallerExperimentsPref[] = "all-installer-experiments";
inline constexpr char kTempFolderPref[] = "temp_folder";
inline constexpr char kAutoupdatePref[] = "autoupdate";
inline constexpr char kImportBrowserDataPref[] = "import_browser_data";
inline constexpr char kEnableStatsPref[] = "enable_stats";

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLER_PREFS_KEYS_H_
