// The names shared by both ends of an installation's mailslot.
#ifndef DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_NAME_H_
#define DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_NAME_H_

#include <windows.h>

#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/files/path_identity.h"
#include "desktop/windows/installer/service/shared_object_security.h"

namespace installer {

// The mailslot name of an installation folder, relative to "\\.\mailslot\":
// "tarna_installer\" and the folder's one text however it is spelled
// (base::PathIdentity), so that every backend installing into the folder
// finds the same mailslot, and a second front end for it the name taken.
inline std::wstring InstallerMailslotName(const base::FilePath& install_folder) {
  return L"tarna_installer\\" + base::PathIdentity(install_folder);
}

// What a backend opens the mailslot with, and what the front end reads it
// with. The mailslot grants the writers' rights to the processes of the
// installation, whichever account they run as, and reading to its user.
inline constexpr DWORD kMailslotWriterAccess = FILE_GENERIC_WRITE;
inline constexpr DWORD kMailslotReaderAccess = FILE_GENERIC_READ;

inline SharedObjectSecurity MakeMailslotSecurity() {
  return SharedObjectSecurity(kMailslotReaderAccess | kMailslotWriterAccess, kMailslotWriterAccess);
}

// The full name of a mailslot given relative to "\\.\mailslot\".
inline std::wstring FullMailslotName(std::wstring_view name) {
  return L"\\\\.\\mailslot\\" + std::wstring(name);
}

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_NAME_H_
