// The names of the user this process runs as: the logon name, the domain
// form that the task scheduler takes, and the display name. Stateless; any
// thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_USER_NAMES_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_USER_NAMES_H_

#include <string>

namespace installer {

bool GetCurrentUserName(std::wstring* name);
// domain\user.
bool GetSamCompatibleUserName(std::wstring* name);
bool GetUserDisplayName(std::wstring* name);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_USER_NAMES_H_
