// Why something failed: the result code, the file, folder or registry key the
// failure is about, and the explanation for the log. One value serves every
// level that reports a failure: an operation fills the one its transaction
// hands down, a step returns it in its StepResult, and the engine, the
// controllers and the package fetcher report it. A failing function records
// its reason and returns false in one statement:
//
//   if (!::CreateDirectoryW(folder.value().c_str(), nullptr))
//     return error->SetFromWindowsError(kResultCannotCreateFolder, "Cannot create folder",
//                                       ::GetLastError(), folder.value());
//
// Each caller that passes a failure on adds one line of its own (Append), so
// the innermost failure's code and path survive up to whoever reports it.
//
// Besides the values passed explicitly, the main thread and the package
// fetcher's worker keep one record each, which their reporters read: the
// engine's result, the preparer's and the fetcher's failures reach the front
// end through it. Elsewhere the thread functions do nothing and read as
// success. A thread must destroy its record before it ends.
#ifndef DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_ERROR_H_
#define DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_ERROR_H_

#include <windows.h>

#include <string>
#include <string_view>

#include "desktop/windows/installer/result/installer_result.h"

namespace installer {

struct InstallerError {
  // Replaces code, message and path. Always false, so that a failing
  // function can return the call.
  bool Set(InstallerResult new_code, std::string_view new_message, std::wstring_view new_path = {});

  // Set(), with ": " and the text of |windows_error| (GetWindowsErrorText)
  // after the message: the one form in which a failure names a Windows error.
  bool SetFromWindowsError(InstallerResult new_code, std::string_view new_message,
                           DWORD windows_error, std::wstring_view new_path = {});

  // Adds "\n" and |line| to the message (also when it was empty). The code
  // and path change only when new ones are given, so the first failure's
  // context survives the lines its callers add. Always false.
  bool Append(std::string_view line, InstallerResult new_code = kResultSuccess,
              std::wstring_view new_path = {});

  bool failed() const { return code != kResultSuccess; }

  // The calling thread's record.
  static void CreateForCurrentThread();
  static void DestroyForCurrentThread();
  // The calling thread's record, or null.
  static InstallerError* GetForCurrentThread();

  InstallerResult code = kResultSuccess;
  std::wstring path;
  // UTF-8; several explanations are joined line by line.
  std::string message;
};

// The thread record's counterparts of the members above; on a thread without
// a record they do nothing. Always false.
bool SetInstallerError(InstallerResult code, std::string_view message, std::wstring_view path = {});
bool SetInstallerError(const InstallerError& error);
bool SetInstallerErrorFromWindowsError(InstallerResult code, std::string_view message,
                                       DWORD windows_error, std::wstring_view path = {});
bool AppendInstallerError(std::string_view message, InstallerResult code = kResultSuccess,
                          std::wstring_view path = {});

// The calling thread's record, or a successful one on a thread without.
InstallerError GetInstallerError();
void GetInstallerError(InstallerResult* code, std::string* message, std::wstring* path);
InstallerResult GetInstallerErrorCode();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_ERROR_H_
