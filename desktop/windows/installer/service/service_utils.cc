#include "desktop/windows/installer/service/service_utils.h"

#include <windows.h>

#include <lmcons.h>
#include <shlobj.h>
#define SECURITY_WIN32
#include <secext.h>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/path_identity.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "base/win/shortcut.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/branding_config.h"

namespace installer {

namespace {

using SHGetKnownFolderPathFunction = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
using GetUserNameExWFunction = BOOLEAN(WINAPI*)(EXTENDED_NAME_FORMAT, LPWSTR, PULONG);

constexpr DWORD kKnownFolderCreateFlags = DWORD{KF_FLAG_CREATE} | DWORD{KF_FLAG_INIT};
constexpr int kFolderPathCreateFlags = CSIDL_FLAG_CREATE | CSIDL_FLAG_DONT_UNEXPAND;

// CreateDirectory refuses a path that leaves no room for an 8.3 file name.
constexpr size_t kMaxDirectoryPathLength = 248;
constexpr size_t kMaxFilePathLength = MAX_PATH;
constexpr std::wstring_view kForbiddenPathCharacters = L"?\"<>*|:";
constexpr wchar_t kFirstPrintableCharacter = L' ';
constexpr std::wstring_view kPathSeparators = L"\\/";
// Names that open a device rather than a file, whatever extension follows.
constexpr std::wstring_view kReservedDeviceNames[] = {
    L"CON", L"AUX", L"PRN", L"NUL", L"COM1", L"COM2", L"COM3", L"COM4", L"LPT1", L"LPT2", L"LPT3",
};

struct RegistryRootName {
  HKEY root;
  const wchar_t* name;
};

bool IsAsciiAlpha(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

bool HasDrivePrefix(std::wstring_view path) {
  return path.size() >= 2 && IsAsciiAlpha(path[0]) && path[1] == L':';
}

bool IsUncPath(std::wstring_view path) {
  return path.size() >= 2 && base::FilePath::IsSeparator(path[0]) &&
         base::FilePath::IsSeparator(path[1]);
}

// The position after "\\server\share\", or npos when the server or the share
// is missing or not closed by a separator.
size_t SkipUncRoot(std::wstring_view path) {
  size_t position = 2;
  for (int part = 0; part < 2; ++part) {
    const size_t end = path.find_first_of(kPathSeparators, position);
    if (end == std::wstring_view::npos || end == position) return std::wstring_view::npos;
    position = end + 1;
  }
  return position;
}

bool IsReservedDeviceName(std::wstring_view component) {
  const std::wstring_view stem = component.substr(0, component.find(L'.'));
  for (std::wstring_view name : kReservedDeviceNames) {
    if (base::EqualsCaseInsensitiveASCII(stem, name)) return true;
  }
  return false;
}

bool IsValidPathComponent(std::wstring_view component) {
  for (wchar_t c : component) {
    if (c < kFirstPrintableCharacter || kForbiddenPathCharacters.find(c) != std::wstring_view::npos)
      return false;
  }
  if (component.front() == L' ' || component.back() == L' ' || component.back() == L'.')
    return false;
  return !IsReservedDeviceName(component);
}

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

bool IsWow64OnX64() {
  const base::win::OSInfo& os = base::win::OSInfo::GetInstance();
  return os.wow64_status() == base::win::OSInfo::WOW64_ENABLED &&
         os.architecture() == base::win::OSInfo::X64_ARCHITECTURE;
}

bool IsSameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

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

std::wstring GetSecurityObjectName(HKEY root, std::wstring_view key_path) {
  const RegistryRootName kRootNames[] = {
      {HKEY_CLASSES_ROOT, L"CLASSES_ROOT\\"},
      {HKEY_CURRENT_USER, L"CURRENT_USER\\"},
      {HKEY_LOCAL_MACHINE, L"MACHINE\\"},
      {HKEY_USERS, L"USERS\\"},
  };
  for (const RegistryRootName& root_name : kRootNames) {
    if (root_name.root == root) return std::wstring(root_name.name).append(key_path);
  }
  return std::wstring();
}

bool IsValidWin32Path(std::wstring_view path, bool is_directory) {
  const size_t limit = is_directory ? kMaxDirectoryPathLength : kMaxFilePathLength;
  if (path.empty() || path.size() >= limit) return false;

  size_t position = 0;
  if (HasDrivePrefix(path)) {
    position = 2;
  } else if (IsUncPath(path)) {
    position = SkipUncRoot(path);
    if (position == std::wstring_view::npos) return false;
  }
  while (position < path.size()) {
    if (base::FilePath::IsSeparator(path[position])) {
      ++position;
      continue;
    }
    size_t end = path.find_first_of(kPathSeparators, position);
    if (end == std::wstring_view::npos) end = path.size();
    if (!IsValidPathComponent(path.substr(position, end - position))) return false;
    position = end;
  }
  return true;
}

bool GetFileInformation(const base::FilePath& path, BY_HANDLE_FILE_INFORMATION* information) {
  // No access rights: the file's identity is readable even when its content
  // is locked.
  base::win::ScopedFileHandle file(
      ::CreateFileW(path.value().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr));
  return file.is_valid() && ::GetFileInformationByHandle(file.get(), information);
}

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

bool IsShortcutTo(const base::FilePath& shortcut, const base::FilePath& expected_target,
                  const BY_HANDLE_FILE_INFORMATION* target_information) {
  VLOG(1) << "Testing shortcut " << shortcut;
  if (shortcut.empty() || !base::PathExists(shortcut)) return false;
  base::FilePath target;
  if (!base::win::ResolveShortcut(shortcut, &target, nullptr)) return false;
  target = ApplyProgramFilesWow64Workaround(target, expected_target, shortcut);
  if (base::FilePath::CompareEqualIgnoreCase(target.value(), expected_target.value())) return true;
  BY_HANDLE_FILE_INFORMATION resolved_information = {};
  return target_information && GetFileInformation(target, &resolved_information) &&
         IsSameFile(resolved_information, *target_information);
}

base::FilePath ApplyProgramFilesWow64Workaround(const base::FilePath& resolved_target,
                                                const base::FilePath& expected_target,
                                                const base::FilePath& shortcut) {
  base::FilePath native_program_files;
  if (!IsWow64OnX64() ||
      !base::PathService::Get(base::DIR_PROGRAM_FILES6432, &native_program_files) ||
      !native_program_files.IsParent(expected_target))
    return resolved_target;
  VLOG(2) << "Trying to use WOW64 redirection workaround.";

  std::string shortcut_bytes;
  if (!base::ReadFileToString(shortcut, &shortcut_bytes)) return resolved_target;
  // The shortcut keeps the native path as it was written, in UTF-8 as well.
  const std::string native_folder =
      base::ToLowerASCII(native_program_files.AsEndingWithSeparator().AsUTF8Unsafe());
  if (base::ToLowerASCII(shortcut_bytes).find(native_folder) == std::string::npos)
    return resolved_target;

  base::FilePath redirected_program_files;
  if (!base::PathService::Get(base::DIR_PROGRAM_FILES, &redirected_program_files))
    return resolved_target;
  std::wstring target = resolved_target.value();
  const size_t found = target.find(redirected_program_files.value());
  if (found == std::wstring::npos) return resolved_target;
  VLOG(2) << "Modifying: Program Files (x86) -> Program Files";
  target.replace(found, redirected_program_files.value().size(), native_program_files.value());
  return base::FilePath(target);
}

std::wstring MakeKernelObjectName(std::wstring_view base_name, const base::FilePath& path,
                                  bool global) {
  std::wstring name = std::wstring(base_name) + L"/" + base::PathIdentity(path);
  for (wchar_t& c : name) {
    if (c == L'\\') c = L'/';
  }
  return (global ? L"Global\\" : L"Local\\") + name;
}

std::string GetBrowserExeName() { return branding::GetBrandingConfig().GetFileNameBase() + ".exe"; }

std::wstring GetProductRegistryKey() {
  return L"Software\\" + base::UTF8ToWide(branding::GetBrandingConfig().GetCompanyName());
}

std::wstring GetUninstallRegistryKey() {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
}

bool IsParentFolderIgnoringCase(const base::FilePath& folder, const base::FilePath& path) {
  return base::FilePath(base::ToLowerASCII(folder.value()))
      .IsParent(base::FilePath(base::ToLowerASCII(path.value())));
}

}  // namespace installer
