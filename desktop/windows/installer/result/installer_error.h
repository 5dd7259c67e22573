// The calling thread's error record: the code, path and explanation of the
// failure that whoever reports it later will show. A failing function records
// its reason and returns false in one statement:
//
//   if (!CreateDirectory(folder))
//     return SetInstallerError(kResultCannotCreateFolder, "Cannot create folder", folder.value());
//
// Only threads that created a record keep one (the main thread and the package
// fetcher's worker); elsewhere the setters do nothing and the getters report
// success. A thread must destroy its record before it ends.
#ifndef DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_ERROR_H_
#define DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_ERROR_H_

#include <string>
#include <string_view>

#include "desktop/windows/installer/result/installer_result.h"

namespace installer {

struct InstallerError {
  static void CreateForCurrentThread();
  static void DestroyForCurrentThread();
  // The calling thread's record, or null.
  static InstallerError* GetForCurrentThread();

  InstallerResult code = kResultSuccess;
  std::wstring path;
  // UTF-8; several explanations are joined line by line.
  std::string message;
};

// Replaces the record. Always false, so that a failing function can return it.
bool SetInstallerError(InstallerResult code, std::string_view message, std::wstring_view path = {});

// Adds a line to the message ("\n" and |message|, also when the message was
// empty). The code and path change only when new ones are given, so the first
// failure's context survives the lines its callers add. Always false.
bool AppendInstallerError(std::string_view message, InstallerResult code = kResultSuccess,
                          std::wstring_view path = {});

void GetInstallerError(InstallerResult* code, std::string* message, std::wstring* path);
InstallerResult GetInstallerErrorCode();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_ERROR_H_
