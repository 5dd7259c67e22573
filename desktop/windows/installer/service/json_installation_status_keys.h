// The keys of installation_status.json, shared by its reader and its writer
// so that the two cannot drift apart.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_JSON_INSTALLATION_STATUS_KEYS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_JSON_INSTALLATION_STATUS_KEYS_H_

namespace installer::status_keys {

inline constexpr char kVersion[] = "version";
inline constexpr char kAppId[] = "app_id";
inline constexpr char kCopyOnly[] = "copy_only";
inline constexpr char kAllUsers[] = "_all_users";
inline constexpr char kPath[] = "path";
inline constexpr char kSubfolder[] = "_subfolder";
inline constexpr char kFiles[] = "files";
inline constexpr char kRootFiles[] = "root_files";
inline constexpr char kRegistry[] = "registry";
inline constexpr char kShortcuts[] = "shortcuts";
inline constexpr char kComponents[] = "components";

inline constexpr char kHklm[] = "HKLM";
inline constexpr char kHkcu[] = "HKCU";
inline constexpr char kKeyPath[] = "path";
inline constexpr char kKeyClean[] = "clean";
inline constexpr char kKeyValues[] = "values";
inline constexpr char kValueName[] = "name";
inline constexpr char kValueType[] = "type";
inline constexpr char kValueData[] = "data";

inline constexpr char kDesktopShortcut[] = "SC_DEST_DESKTOP";
inline constexpr char kCommonDesktopShortcut[] = "SC_DEST_COMMON_DESKTOP";
inline constexpr char kStartMenuShortcut[] = "SC_DEST_MENU";
inline constexpr char kCommonStartMenuShortcut[] = "SC_DEST_COMMON_MENU";
inline constexpr char kQuickLaunchShortcut[] = "SC_DEST_QUICK_LAUNCH";

}  // namespace installer::status_keys

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_JSON_INSTALLATION_STATUS_KEYS_H_
