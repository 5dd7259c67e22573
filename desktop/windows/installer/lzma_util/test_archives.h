// For tests: the archives that the build makes beside the test executable
// (see make_test_archives.py), and a listing of a folder's tree to compare
// an unpack's result with.
#ifndef DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_TEST_ARCHIVES_H_
#define DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_TEST_ARCHIVES_H_

#include <windows.h>

#include <map>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/win/scoped_handle.h"

namespace installer::test {

inline base::FilePath TestArchive(std::wstring_view name) {
  wchar_t exe[MAX_PATH];
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return base::FilePath(exe).DirName().Append(L"test_data\\lzma_util").Append(name);
}

// The files unpacked from the test archives, as they were before packing.
inline base::FilePath TestArchiveTree() { return TestArchive(L"tree"); }

// Every entry below |root| by relative path: a file maps to its contents, a
// folder to "<folder>".
inline void ListTreeInto(const base::FilePath& root, const std::wstring& prefix,
                         std::map<std::wstring, std::string>* entries) {
  WIN32_FIND_DATAW data;
  base::win::ScopedFindHandle find(
      ::FindFirstFileW(root.Append(prefix).Append(L"*").value().c_str(), &data));
  if (!find.is_valid()) return;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring relative = prefix.empty() ? name : prefix + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*entries)[relative] = "<folder>";
      ListTreeInto(root, relative, entries);
    } else {
      base::ReadFileToString(root.Append(relative), &(*entries)[relative]);
    }
  } while (::FindNextFileW(find.get(), &data));
}

inline std::map<std::wstring, std::string> ListTree(const base::FilePath& root) {
  std::map<std::wstring, std::string> entries;
  ListTreeInto(root, L"", &entries);
  return entries;
}

}  // namespace installer::test

#endif  // DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_TEST_ARCHIVES_H_
