// Making the browser the default handler of a protocol ("http") or a file
// extension (".htm") on Windows 10, where no documented call does it. Builds
// up to 17035 offer an internal variant of the application-association
// registration object; later builds are served through the protocol
// handlers the shell enumerates and an internal user-association interface.
// The calling thread must have COM initialised.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_DEFAULT_HANDLER_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_DEFAULT_HANDLER_H_

#include <string>

#include "base/win/com_ptr.h"
#include "desktop/windows/installer/common/association_interfaces.h"

namespace installer {

// The last build that has the internal registration interface.
inline constexpr int kLastBuildWithInternalRegistration = 17035;

// The system's application-association registration object, null where it
// cannot be made (before Vista).
base::win::ComPtr<IApplicationAssociationRegistration> CreateAssociationRegistration();
base::win::ComPtr<IApplicationAssociationRegistrationInternal>
CreateAssociationRegistrationInternal();
// The first handler of |protocol| whose display name contains |name|
// (letter case counts) and that has the internal handler interface.
base::win::ComPtr<IAssocHandlerInternal> FindProtocolHandlerByName(const std::wstring& protocol,
                                                                   const std::wstring& name);
base::win::ComPtr<IUserAssociationSetter> CreateUserAssociationSetter();

// Whether SetDefaultHandler can work on this system, whose Windows build is
// |build|.
bool IsDefaultHandlerApiAvailable(int build);
bool IsDefaultHandlerApiAvailable();

// Makes |app_registration_name| (with its |prog_id|) the handler of
// |association|, a protocol or an extension starting with '.', on Windows
// build |build|.
bool SetDefaultHandler(int build, const std::wstring& app_registration_name,
                       const std::wstring& prog_id, const std::wstring& association);
bool SetDefaultHandler(const std::wstring& app_registration_name, const std::wstring& prog_id,
                       const std::wstring& association);

// Opens the default-apps page of the Settings app, then the entry for
// |association| on it: where Windows does not let a program take an
// association, the user is shown where to give it.
bool ShowDefaultAppsSettings(const std::wstring& association);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_DEFAULT_HANDLER_H_
