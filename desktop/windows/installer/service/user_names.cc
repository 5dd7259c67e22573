#include "desktop/windows/installer/service/user_names.h"

#include <windows.h>

#include <lmcons.h>
#define SECURITY_WIN32
#include <secext.h>

#include "base/files/file_path.h"

namespace installer {

namespace {

using GetUserNameExWFunction = BOOLEAN(WINAPI*)(EXTENDED_NAME_FORMAT, LPWSTR, PULONG);

// secur32 is loaded only when one of these names is asked for, which few
// processes of the installer do, and by its full path: the installer often
// runs from a downloads folder that may hold a planted DLL of that name.
bool GetExtendedUserName(EXTENDED_NAME_FORMAT format, std::wstring* name) {
  wchar_t system_folder[MAX_PATH] = {};
  const UINT length_of_folder = ::GetSystemDirectoryW(system_folder, std::size(system_folder));
  if (length_of_folder == 0 || length_of_folder >= std::size(system_folder)) return false;
  HMODULE secur32 =
      ::LoadLibraryW(base::FilePath(system_folder).Append(L"secur32.dll").value().c_str());
  if (!secur32) return false;
  auto get_user_name_ex =
      reinterpret_cast<GetUserNameExWFunction>(::GetProcAddress(secur32, "GetUserNameExW"));
  if (!get_user_name_ex) return false;
  ULONG length = 0;
  if (get_user_name_ex(format, nullptr, &length) || ::GetLastError() != ERROR_MORE_DATA)
    return false;
  std::wstring buffer(length + 1, L'\0');
  length = static_cast<ULONG>(buffer.size());
  if (!get_user_name_ex(format, buffer.data(), &length)) return false;
  buffer.resize(length);
  *name = std::move(buffer);
  return true;
}

}  // namespace

bool GetCurrentUserName(std::wstring* name) {
  wchar_t buffer[UNLEN + 1] = {};
  DWORD length = std::size(buffer);
  if (!::GetUserNameW(buffer, &length)) return false;
  // The length counts the terminating NUL.
  name->assign(buffer, length > 0 ? length - 1 : 0);
  return true;
}

bool GetSamCompatibleUserName(std::wstring* name) {
  return GetExtendedUserName(NameSamCompatible, name);
}

bool GetUserDisplayName(std::wstring* name) { return GetExtendedUserName(NameDisplay, name); }

}  // namespace installer
