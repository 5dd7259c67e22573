// The result codes that failures travel as, their exit-code form across
// processes, and the message the user interface shows for each. Stateless;
// any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_RESULT_H_
#define DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_RESULT_H_

#include <windows.h>

#include <cstdint>

namespace installer {

enum InstallerResult : int32_t {
  kResultSuccess = 0,
  kResultFailed = 1,
  kResultUninstallFailed = 2,
  kResultInvalidPath = 3,
  kResultNotEnoughDiskSpace = 4,
  kResultAutoupdateNotUpgrade = 5,
  kResultCannotCreateFolder = 6,
  kResultInsufficientPrivileges = 7,
  kResultElevationFailed = 8,
  kResultFileInUse = 9,
  kResultFileCopyFailed = 10,
  kResultCannotCreateMutex = 11,
  kResultAnotherInstallerRunning = 12,
  kResultChildExitCode1 = 13,
  kResultChildExitCode2 = 14,
  kResultUnknownChildResult = 15,
  kResultNoTempFolder = 16,
  kResultInitialProcessUnavailable = 17,
  kResultCorruptedPayload = 18,
  kResultPackageFetchFailed = 19,
  kResultNotFinished = 20,
  kResultNoInitialProcess = 21,
  kResultAnotherUiRunning = 22,
  kResultInvalidInitialPid = 23,
  kResultInvalidInitialProcessHandle = 24,
  kLastResult = kResultInvalidInitialProcessHandle,
};

// A backend that ends with result r exits with 100 + r, so that its parent can
// tell our codes from the 1 and 2 of a crash or a process that never started.
inline constexpr DWORD kResultExitCodeBase = 100;

// 0 stays 0; any other result r becomes 100 + r.
DWORD ResultToExitCode(InstallerResult result);

// The inverse for the exit code of a child installer: 0 is success, 100..124
// give back the child's result, 1 and 2 have codes of their own, and anything
// else is an unknown result.
InstallerResult ResultFromExitCode(DWORD exit_code);

// ResultFromExitCode of a finished process; kResultUnknownChildResult when
// its exit code cannot be read.
InstallerResult ResultFromProcessExitCode(HANDLE process);

inline bool IsSuccessResult(InstallerResult result) { return result == kResultSuccess; }

// Whether a backend's result may replace what a controller already knows:
// exit code 1 and an unknown exit code say nothing about what went wrong.
bool IsConclusiveResult(InstallerResult result);

// The result a failure report names: its code when it is a failure of the
// table above, else the general failure (a report can come from any process
// that writes into the mailslot, and 0 or a code past the table is no
// failure anybody can show).
InstallerResult ReportedFailure(int code);

// The string id of the message shown for |result|; 0 when none is shown
// (success, another window brought to the front, or a code out of range).
int GetUIResultCodeMessageId(InstallerResult result);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_RESULT_H_
