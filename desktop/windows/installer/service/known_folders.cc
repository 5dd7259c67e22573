#include "desktop/windows/installer/service/known_folders.h"

#include <windows.h>

#include <shlobj.h>

namespace installer {

namespace {

using SHGetKnownFolderPathFunction = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);

constexpr DWORD kKnownFolderCreateFlags = DWORD{KF_FLAG_CREATE} | DWORD{KF_FLAG_INIT};
constexpr int kFolderPathCreateFlags = CSIDL_FLAG_CREATE | CSIDL_FLAG_DONT_UNEXPAND;

}  // namespace

bool GetKnownFolderPath(REFKNOWNFOLDERID id, int csidl, base::FilePath* path, bool create) {
  // Windows XP has only the CSIDL form.
  auto get_known_folder_path = reinterpret_cast<SHGetKnownFolderPathFunction>(
      ::GetProcAddress(::GetModuleHandleW(L"shell32.dll"), "SHGetKnownFolderPath"));
  if (get_known_folder_path) {
    PWSTR folder = nullptr;
    HRESULT hr = get_known_folder_path(id, 0, nullptr, &folder);
    if (FAILED(hr) && create) {
      ::CoTaskMemFree(folder);
      folder = nullptr;
      hr = get_known_folder_path(id, kKnownFolderCreateFlags, nullptr, &folder);
    }
    if (SUCCEEDED(hr)) *path = base::FilePath(folder);
    ::CoTaskMemFree(folder);
    return SUCCEEDED(hr);
  }
  wchar_t folder[MAX_PATH] = {};
  HRESULT hr = ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
  if (hr != S_OK && hr != E_INVALIDARG && create)
    hr = ::SHGetFolderPathW(nullptr, csidl | kFolderPathCreateFlags, nullptr, SHGFP_TYPE_CURRENT,
                            folder);
  if (hr != S_OK) return false;
  *path = base::FilePath(folder);
  return true;
}

}  // namespace installer
