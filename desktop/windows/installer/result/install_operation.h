// What a backend run does to the installation folder. The settings choose it
// once the folder's details are known; the engine and the steps read it. The
// numbers travel between processes and into statistics, so they never change.
#ifndef DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALL_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALL_OPERATION_H_

namespace installer {

enum class InstallOperation : int {
  kNone = 0,
  kInstall = 1,
  kUpgrade = 2,
  kUninstall = 3,
  kRegisterProtocolHandlers = 4,
  kFixDownloadableResources = 5,
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALL_OPERATION_H_
