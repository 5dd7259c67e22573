// For tests: the executables that the build makes beside the test executable
// (see make_test_payloads.py).
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_TEST_PAYLOADS_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_TEST_PAYLOADS_H_

#include <windows.h>

#include <string_view>

#include "base/files/file_path.h"

namespace installer::test {

inline base::FilePath TestPayload(std::wstring_view name) {
  wchar_t exe[MAX_PATH];
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return base::FilePath(exe).DirName().Append(L"test_data\\package_fetcher").Append(name);
}

// The 7z archive that the full-package executables carry.
inline base::FilePath TestPackage() { return TestPayload(L"package.7z"); }

}  // namespace installer::test

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_TEST_PAYLOADS_H_
