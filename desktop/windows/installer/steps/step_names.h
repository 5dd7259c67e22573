// The names of the steps: they appear in the log, in progress messages and
// in the step statistics, so each is written once, here.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_STEP_NAMES_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_STEP_NAMES_H_

namespace installer::step_names {

// Gives each installer step the fixed text it reports itself under. A step's constructor passes
// one of these constants to InstallerStep, as the three uninstallation steps do with the last
// three here. Being inline constexpr, each is a single object shared by the files that include it
// and needs no source file of its own. A changed text changes what readers of the log and the
// statistics have to look for.
inline constexpr char kCopyFile[] = "copy_file";
// The one text that is not simply its constant's name in lower case: it ends in _step, so an exact
// match on delete_file finds nothing.
inline constexpr char kDeleteFile[] = "delete_file_step";
inline constexpr char kRemoveMinimalInstallFile[] = "remove_minimal_install_file";
inline constexpr char kInstallHelper[] = "install_helper";
inline constexpr char kVerifyPackageContents[] = "verify_package_contents";
inline constexpr char kMoveFile[] = "move_file";
inline constexpr char kRemoveOldFiles[] = "remove_old_files";
inline constexpr char kRemoveOldRootFiles[] = "remove_old_root_files";
inline constexpr char kWriteInstallerPrefs[] = "write_installer_prefs";
inline constexpr char kWriteInstallationStatus[] = "write_installation_status";
inline constexpr char kUpdateInstallationStatus[] = "update_installation_status";
inline constexpr char kMoveOldStatus[] = "move_old_status";
inline constexpr char kInstallTrackingData[] = "install_tracking_data";
inline constexpr char kVerifyDownloadableResources[] = "verify_downloadable_resources";
inline constexpr char kSetupRegistry[] = "setup_registry";
inline constexpr char kCleanRegistry[] = "clean_registry";
inline constexpr char kRegisterProtocolHandlers[] = "register_protocol_handlers";
inline constexpr char kSetupFileAndProtocolHandlers[] = "setup_file_and_protocol_handlers";

inline constexpr char kInstallShortcuts[] = "install_shortcuts";
inline constexpr char kUpdateShortcuts[] = "update_shortcuts";
inline constexpr char kRemoveShortcuts[] = "remove_shortcuts";
// This text is also the tail of uninstall_components, as finalize is of uninstall_finalize: match
// whole names when telling the steps apart.
inline constexpr char kInstallComponents[] = "install_components";
inline constexpr char kFinalize[] = "finalize";
inline constexpr char kUninstallFinalize[] = "uninstall_finalize";
inline constexpr char kUninstallComponents[] = "uninstall_components";
inline constexpr char kUninstallCleanup[] = "uninstall_cleanup";

}  // namespace installer::step_names

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_STEP_NAMES_H_
