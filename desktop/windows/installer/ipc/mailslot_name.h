// The names shared by both ends of an installation's mailslot.
#ifndef DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_NAME_H_
#define DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_NAME_H_

#include <string>
#include <string_view>

namespace installer {

// The mailslot name of an installation folder, relative to "\\.\mailslot\":
// "tarna_installer\" and the folder exactly as the settings hold it, so that
// every backend installing into one folder finds the same mailslot.
inline std::wstring InstallerMailslotName(std::wstring_view install_folder) {
  return L"tarna_installer\\" + std::wstring(install_folder);
}

// The full name of a mailslot given relative to "\\.\mailslot\".
inline std::wstring FullMailslotName(std::wstring_view name) {
  return L"\\\\.\\mailslot\\" + std::wstring(name);
}

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_NAME_H_
