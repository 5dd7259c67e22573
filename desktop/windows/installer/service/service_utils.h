// Small rules that many parts of the installer share: known folders, the
// names of security and kernel objects, Win32 path validity, user names,
// shortcut targets, and the product's executable and registry keys.
// Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_SERVICE_UTILS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_SERVICE_UTILS_H_

#include <windows.h>

#include <shtypes.h>

#include <string>
#include <string_view>

#include "base/files/file_path.h"

namespace installer {

// The folder |id| (or, where the known-folder call is missing, |csidl|).
// With |create|, a folder that does not exist yet is created.
bool GetKnownFolderPath(REFKNOWNFOLDERID id, int csidl, base::FilePath* path, bool create);

// "MACHINE\Software\..." and the like: the form of a registry key's name that
// the security functions take. Empty for a root other than the four named.
std::wstring GetSecurityObjectName(HKEY root, std::wstring_view key_path);

// Whether |path| can name a file (or a folder) on Windows at all: its length,
// its UNC form, forbidden characters, blanks and dots at the ends of a
// component, and the reserved device names. Relative paths may be valid.
bool IsValidWin32Path(std::wstring_view path, bool is_directory);

// The file's volume and index; false when it cannot be opened.
bool GetFileInformation(const base::FilePath& path, BY_HANDLE_FILE_INFORMATION* information);

bool GetCurrentUserName(std::wstring* name);
// domain\user.
bool GetSamCompatibleUserName(std::wstring* name);
bool GetUserDisplayName(std::wstring* name);

// A name for a mutex or event that belongs to one folder, for example
// Global\TarnaInstaller/PackageReady/C:/PROGRAM FILES/TARNA: the folder's one
// text however it is spelled (base::PathIdentity), its backslashes turned
// into slashes, which kernel object names may not hold beyond their
// namespace prefix.
std::wstring MakeKernelObjectName(std::wstring_view base_name, const base::FilePath& path,
                                  bool global);

// Whether |shortcut| points at |expected_target|: by path, ignoring case, or,
// when |target_information| is given, by being the same file.
bool IsShortcutTo(const base::FilePath& shortcut, const base::FilePath& expected_target,
                  const BY_HANDLE_FILE_INFORMATION* target_information);

// A 32-bit process reads the target of a shortcut to the native Program Files
// as "Program Files (x86)". When |expected_target| lies in the native folder
// and the shortcut file itself names it, the resolved target is mapped back.
base::FilePath ApplyProgramFilesWow64Workaround(const base::FilePath& resolved_target,
                                                const base::FilePath& expected_target,
                                                const base::FilePath& shortcut);

// The browser executable's file name: the branding's base name and ".exe".
std::string GetBrowserExeName();

// "Software\<company>", where the product keeps its own registry values.
std::wstring GetProductRegistryKey();
std::wstring GetUninstallRegistryKey();

// base::FilePath::IsParent after lower-casing both by ASCII rules.
bool IsParentFolderIgnoringCase(const base::FilePath& folder, const base::FilePath& path);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_SERVICE_UTILS_H_
