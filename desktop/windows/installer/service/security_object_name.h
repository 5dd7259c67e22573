// The form of a registry key's name that the security functions for named
// objects (SetNamedSecurityInfo and the like) take. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_SECURITY_OBJECT_NAME_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_SECURITY_OBJECT_NAME_H_

#include <windows.h>

#include <string>
#include <string_view>

namespace installer {

// "MACHINE\Software\..." and the like: the form of a registry key's name that
// the security functions take. Empty for a root other than the four named.
std::wstring GetSecurityObjectName(HKEY root, std::wstring_view key_path);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_SECURITY_OBJECT_NAME_H_
