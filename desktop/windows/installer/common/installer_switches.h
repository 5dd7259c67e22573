// The switches of setupcore, by family, and the help text of those a user may
// give. Every process of the installer starts the host executable again with
// some of these; the name of a switch is written here once.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_INSTALLER_SWITCHES_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_INSTALLER_SWITCHES_H_

namespace installer::switches {

// Probes and console.
inline constexpr char kVersion[] = "version";
inline constexpr char kInternalVersion[] = "internal-version";
inline constexpr char kStream[] = "stream";
inline constexpr char kHelp[] = "help";
inline constexpr char kHelpShort[] = "?";
// Read by the logging; --v may also come from the environment.
inline constexpr char kVerbosity[] = "v";

// Process roles.
inline constexpr char kBackend[] = "backend";
inline constexpr char kRegisterAsProtocolHandler[] = "register-tarna-as-protocol-handler";
inline constexpr char kRunElevated[] = "run-elevated";
inline constexpr char kParentPid[] = "parent-pid";
inline constexpr char kSetFolderPermission[] = "set-folder-permission";
inline constexpr char kPermissionsForUser[] = "permissions-for-user";
inline constexpr char kPermanentPermissions[] = "permanent-permissions";
inline constexpr char kRunUninstallBat[] = "run-uninstall-bat";
inline constexpr char kCrashReporterParentId[] = "crash-reporter-parent-id";
inline constexpr char kCrashReporterExceptionInfo[] = "crash-reporter-exception-info";
inline constexpr char kCrashReporterPid[] = "crash-reporter-pid";

// Package, session and tracking.
inline constexpr char kPackageDir[] = "package-dir";
inline constexpr char kPackageDirPrefix[] = "package-dir-prefix";
inline constexpr char kWaitForPackage[] = "wait-for-package";
inline constexpr char kInsidePackage[] = "inside-package";
inline constexpr char kSessionGuid[] = "session-guid";
inline constexpr char kServerTrackingBlob[] = "server-tracking-blob";
inline constexpr char kOtd[] = "otd";
inline constexpr char kMedium[] = "medium";
inline constexpr char kNiuid[] = "niuid";
inline constexpr char kAutoupdate[] = "autoupdate";
inline constexpr char kSilent[] = "silent";
inline constexpr char kUninstall[] = "uninstall";
inline constexpr char kFixDownloadableResources[] = "fix-downloadable-resources";

// Backend start.
inline constexpr char kInitialPid[] = "initial-pid";
inline constexpr char kInitialProcHandle[] = "initial-proc-handle";
inline constexpr char kServerTrackingData[] = "server-tracking-data";
inline constexpr char kTempFolder[] = "temp-folder";
inline constexpr char kComponents[] = "components";
inline constexpr char kInstallSubfolder[] = "install-subfolder";
inline constexpr char kPostElevatedInstallTasks[] = "post-elevated-install-tasks";

// Settings.
inline constexpr char kInstall[] = "install";
inline constexpr char kInstallFolder[] = "installfolder";
inline constexpr char kLanguage[] = "language";
inline constexpr char kAllUsers[] = "allusers";
inline constexpr char kCopyOnly[] = "copyonly";
inline constexpr char kSingleProfile[] = "singleprofile";
inline constexpr char kSetDefaultBrowser[] = "setdefaultbrowser";
inline constexpr char kDesktopShortcut[] = "desktopshortcut";
inline constexpr char kStartMenuShortcut[] = "startmenushortcut";
inline constexpr char kQuickLaunchShortcut[] = "quicklaunchshortcut";
inline constexpr char kPinToTaskbar[] = "pintotaskbar";
inline constexpr char kImportBrowserData[] = "import-browser-data";
inline constexpr char kEnableStats[] = "enable-stats";
inline constexpr char kEnableInstallerStats[] = "enable-installer-stats";
inline constexpr char kLaunchBrowser[] = "launchbrowser";
inline constexpr char kLaunchTarna[] = "launchtarna";
inline constexpr char kProfileFolder[] = "profile-folder";
inline constexpr char kInstallCompanion[] = "install-companion";
inline constexpr char kDeleteUserProfile[] = "deleteuserprofile";
inline constexpr char kRunImmediately[] = "runimmediately";
inline constexpr char kImportBookmarks[] = "import-bookmarks";
inline constexpr char kImportSession[] = "import-session";
inline constexpr char kImportTopSitesToQuickTiles[] = "import-topsites-to-quicktiles";

// Test and service endpoints.
inline constexpr char kTestAvroServer[] = "test-avro-srv";
inline constexpr char kTestDownloadableResourcesDir[] = "test-downloadable-resources-dir";
inline constexpr char kInternalPackageServer[] = "internal-package-server";
inline constexpr char kLocalPrefDefaultOverridesServer[] = "local-pref-default-overrides-server";

// One line of the console help. "%s" in the description and the default
// stands for the product name; a null value or default is not shown.
struct HelpSwitch {
  const char* name;
  const char* value;
  const char* description;
  const char* default_value;
};

inline constexpr char kBooleanHelpValue[] = "[0|1]";

inline constexpr HelpSwitch kHelpSwitches[] = {
    {kSilent, nullptr,
     "Run the installer fully unattended. No dialog will be displayed in this mode. If it isn't "
     "running with sufficient privileges, the installer will fail instead of prompting the user.",
     nullptr},
    {kRunImmediately, nullptr,
     "Run the installer mostly unattended. The installation will start immediately and the "
     "progress dialog will be displayed. The installer will prompt the user for elevation if "
     "needed.",
     nullptr},
    {kLanguage, "LANGUAGE",
     "Install %s in the specified language.This language will also be used during installation.",
     "The Operating system UI language."},
    {kInstallFolder, "FOLDER", "Install %s in the specified folder.", nullptr},
    {kAllUsers, kBooleanHelpValue, "If true, install %s for all users on the system.",
     "True when running from an administrative acount."},
    {kCopyOnly, kBooleanHelpValue,
     "If true, the installer will only copy the files to the installation folder and will "
     "otherwise not perform any modification on the system.",
     "False."},
    {kSingleProfile, kBooleanHelpValue,
     "If true, the installer will set up %s to use a singleprofile located in the installation "
     "folder.",
     "False."},
    {kSetDefaultBrowser, kBooleanHelpValue,
     "If true, make %s the default browser for this user or computer.", "True for %s Steady."},
    {kDesktopShortcut, kBooleanHelpValue, "If true, create a shortcut for %s on the desktop.",
     "True."},
    {kStartMenuShortcut, kBooleanHelpValue, "If true, create a shortcut for %s on the start menu.",
     "True."},
    {kQuickLaunchShortcut, kBooleanHelpValue,
     "If true, create a shortcut for %s on the quick launch menu.",
     "False on Window 7 and later. True otherwise"},
    {kPinToTaskbar, kBooleanHelpValue, "If true, pin %s to the taskbar.",
     "True on Window 7 and later. False otherwise."},
    {kImportBrowserData, kBooleanHelpValue,
     "If true, %s is set up to import user data from the previously default browser when "
     "creating new user profiles.",
     "True."},
    {kEnableStats, kBooleanHelpValue, "If true, %s will by default gather and report statistics.",
     "True."},
    {kEnableInstallerStats, kBooleanHelpValue,
     "If true, installer will by default gather and report statistics.", "True."},
    {kLaunchBrowser, kBooleanHelpValue,
     "If true, %s is launched once the installation is completed.", "True."},
};

}  // namespace installer::switches

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_INSTALLER_SWITCHES_H_
