// Names of the files in an installation folder that the installer's
// services read by name: the legacy status file, the folder of older status
// copies, the preferences and the browser's start-up executable.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_FILE_NAMES_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_FILE_NAMES_H_

namespace installer {

inline constexpr wchar_t kLegacyInstallationStatusFileName[] = L"installation_status.xml";
// Copies of earlier status files, named after the file with a dot and the
// seconds since 1970 of the move appended.
inline constexpr wchar_t kOldStatusFolder[] = L"old_status";
inline constexpr wchar_t kInstallerPrefsFileName[] = L"installer_prefs.json";
inline constexpr wchar_t kStarterFileName[] = L"starter.exe";

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_FILE_NAMES_H_
