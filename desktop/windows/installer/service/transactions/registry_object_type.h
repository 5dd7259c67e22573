// The security-object type under which a registry operation's keys are
// checked and granted: the 32-bit view is an object type of its own, so
// that the access list changed is that of the key the operation opens.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_REGISTRY_OBJECT_TYPE_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_REGISTRY_OBJECT_TYPE_H_

#include <windows.h>

#include <aclapi.h>

namespace installer {

constexpr SE_OBJECT_TYPE GetRegistryObjectType(REGSAM view) {
  return (view & KEY_WOW64_32KEY) ? SE_REGISTRY_WOW64_32KEY : SE_REGISTRY_KEY;
}

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_REGISTRY_OBJECT_TYPE_H_
