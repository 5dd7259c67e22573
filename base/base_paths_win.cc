#include "base/base_paths_win.h"

#include <shlobj.h>
#include <windows.h>

#include <string>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/win/newer_windows_functions.h"

namespace base {
namespace {

// The full name of |module| (null for the executable), however long.
bool GetModulePath(HMODULE module, FilePath* result) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return false;
    if (length < buffer.size()) {
      buffer.resize(length);
      *result = FilePath(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

HMODULE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<const wchar_t*>(&ThisModule), &module);
  return module;
}

bool GetKnownFolder(REFKNOWNFOLDERID id, FilePath* result) {
  wchar_t* path = nullptr;
  HRESULT hr = win::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  bool ok = SUCCEEDED(hr) && path && *path;
  if (ok) *result = FilePath(path);
  ::CoTaskMemFree(path);
  return ok;
}

bool IsWow64() {
  BOOL wow64 = FALSE;
  return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

// A 32-bit process cannot ask for FOLDERID_ProgramFilesX64; Windows gives the
// native folder to WOW64 processes in this variable instead.
bool GetNativeProgramFiles(FilePath* result) {
  if (!IsWow64()) return GetKnownFolder(FOLDERID_ProgramFiles, result);
  wchar_t buffer[MAX_PATH];
  DWORD length = ::GetEnvironmentVariableW(L"ProgramW6432", buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  *result = FilePath(std::wstring_view(buffer, length));
  return true;
}

struct KnownFolderKey {
  int key;
  const KNOWNFOLDERID* id;
};

constexpr KnownFolderKey kKnownFolderKeys[] = {
    {DIR_HOME, &FOLDERID_Profile},
    {DIR_WINDOWS, &FOLDERID_Windows},
    {DIR_SYSTEM, &FOLDERID_System},
    {DIR_PROGRAM_FILES, &FOLDERID_ProgramFiles},
    {DIR_PROGRAM_FILESX86, &FOLDERID_ProgramFilesX86},
    {DIR_APP_DATA, &FOLDERID_RoamingAppData},
    {DIR_LOCAL_APP_DATA, &FOLDERID_LocalAppData},
    {DIR_COMMON_APP_DATA, &FOLDERID_ProgramData},
    {DIR_USER_DESKTOP, &FOLDERID_Desktop},
    {DIR_COMMON_DESKTOP, &FOLDERID_PublicDesktop},
    {DIR_START_MENU, &FOLDERID_Programs},
    {DIR_COMMON_START_MENU, &FOLDERID_CommonPrograms},
};

}  // namespace

bool PathProviderWin(int key, FilePath* result) {
  for (const KnownFolderKey& entry : kKnownFolderKeys) {
    if (entry.key == key) return GetKnownFolder(*entry.id, result);
  }
  FilePath path;
  switch (key) {
    case FILE_EXE:
      return GetModulePath(nullptr, result);
    case FILE_MODULE:
      return GetModulePath(ThisModule(), result);
    case DIR_EXE:
      if (!GetModulePath(nullptr, &path)) return false;
      *result = path.DirName();
      return true;
    case DIR_MODULE:
      if (!GetModulePath(ThisModule(), &path)) return false;
      *result = path.DirName();
      return true;
    case DIR_TEMP:
      return GetTempDir(result);
    case DIR_PROGRAM_FILES6432:
      return GetNativeProgramFiles(result);
    case DIR_USER_QUICK_LAUNCH:
      if (!GetKnownFolder(FOLDERID_RoamingAppData, &path)) return false;
      *result = path.Append(L"Microsoft\\Internet Explorer\\Quick Launch");
      return true;
    case DIR_TASKBAR_PINS:
      if (!PathProviderWin(DIR_USER_QUICK_LAUNCH, &path)) return false;
      *result = path.Append(L"User Pinned\\TaskBar");
      return true;
  }
  return false;
}

}  // namespace base
