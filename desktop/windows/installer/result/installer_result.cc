#include "desktop/windows/installer/result/installer_result.h"

#include <array>

namespace installer {

namespace {

// String ids of the user-visible messages, by their English text.
constexpr int kNoMessage = 0;
// "An error occurred while attempting to install <product>!"
constexpr int kMessageInstallFailed = 37055;
// "An error occurred while attempting to uninstall <product>!"
constexpr int kMessageUninstallFailed = 37056;
// "Another instance of the installer is already working on this folder..."
constexpr int kMessageAnotherInstaller = 37057;
// "The installation cannot be performed in the selected location."
constexpr int kMessageInvalidPath = 37058;
// "The folder $1 could not be created."
constexpr int kMessageCannotCreateFolder = 37059;
// "Insufficient privileges for installing to the desired location."
constexpr int kMessageInsufficientPrivileges = 37060;
// "Failed to obtain administrator-level execution privileges."
constexpr int kMessageElevationFailed = 37061;
// "Error when copying file to $1."
constexpr int kMessageFileCopyFailed = 37062;
// "Unable to uninstall <exe>. Please make sure <product> is not running..."
constexpr int kMessageFileInUse = 37063;
// "Insufficient space on $1"
constexpr int kMessageNotEnoughDiskSpace = 37071;

// Indexed by result code.
constexpr std::array<int, kLastResult + 1> kUIResultCodeMessageIds = {
    kNoMessage,                      // kResultSuccess
    kMessageInstallFailed,           // kResultFailed
    kMessageUninstallFailed,         // kResultUninstallFailed
    kMessageInvalidPath,             // kResultInvalidPath
    kMessageNotEnoughDiskSpace,      // kResultNotEnoughDiskSpace
    kMessageInstallFailed,           // kResultAutoupdateNotUpgrade
    kMessageCannotCreateFolder,      // kResultCannotCreateFolder
    kMessageInsufficientPrivileges,  // kResultInsufficientPrivileges
    kMessageElevationFailed,         // kResultElevationFailed
    kMessageFileInUse,               // kResultFileInUse
    kMessageFileCopyFailed,          // kResultFileCopyFailed
    kMessageAnotherInstaller,        // kResultCannotCreateMutex
    kMessageAnotherInstaller,        // kResultAnotherInstallerRunning
    kMessageInstallFailed,           // kResultChildExitCode1
    kMessageInstallFailed,           // kResultChildExitCode2
    kMessageInstallFailed,           // kResultUnknownChildResult
    kMessageInstallFailed,           // kResultNoTempFolder
    kMessageInstallFailed,           // kResultInitialProcessUnavailable
    kMessageInstallFailed,           // kResultCorruptedPayload
    kMessageInstallFailed,           // kResultPackageFetchFailed
    kMessageInstallFailed,           // kResultNotFinished
    kMessageInstallFailed,           // kResultNoInitialProcess
    kNoMessage,                      // kResultAnotherUiRunning
    kMessageInstallFailed,           // kResultInvalidInitialPid
    kMessageInstallFailed,           // kResultInvalidInitialProcessHandle
};

// Exit codes of a child that never reached the point of reporting a result.
constexpr DWORD kChildExitCode1 = 1;
constexpr DWORD kChildExitCode2 = 2;

}  // namespace

DWORD ResultToExitCode(InstallerResult result) {
  if (result == kResultSuccess) return 0;
  return kResultExitCodeBase + static_cast<DWORD>(result);
}

InstallerResult ResultFromExitCode(DWORD exit_code) {
  if (exit_code == 0) return kResultSuccess;
  if (exit_code == kChildExitCode1) return kResultChildExitCode1;
  if (exit_code == kChildExitCode2) return kResultChildExitCode2;
  if (exit_code >= kResultExitCodeBase && exit_code <= kResultExitCodeBase + kLastResult)
    return static_cast<InstallerResult>(exit_code - kResultExitCodeBase);
  return kResultUnknownChildResult;
}

InstallerResult ResultFromProcessExitCode(HANDLE process) {
  DWORD exit_code = 0;
  if (!::GetExitCodeProcess(process, &exit_code)) return kResultUnknownChildResult;
  return ResultFromExitCode(exit_code);
}

bool IsConclusiveResult(InstallerResult result) {
  return result != kResultChildExitCode1 && result != kResultUnknownChildResult;
}

InstallerResult ReportedFailure(int code) {
  if (code <= kResultSuccess || code > kLastResult) return kResultFailed;
  return static_cast<InstallerResult>(code);
}

int GetUIResultCodeMessageId(InstallerResult result) {
  if (result < 0 || result > kLastResult) return kNoMessage;
  return kUIResultCodeMessageIds[result];
}

}  // namespace installer
