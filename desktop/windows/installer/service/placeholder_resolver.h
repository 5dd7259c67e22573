// How registry templates learn the values of their {Placeholder} names and
// where the registry values they write are recorded. The engine implements
// it for the run it carries out; used on the engine's sequence.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_PLACEHOLDER_RESOLVER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_PLACEHOLDER_RESOLVER_H_

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "desktop/windows/installer/service/installation_status.h"

namespace installer {

class PlaceholderResolver {
 public:
  virtual ~PlaceholderResolver() = default;

  // The value of |name| (given without braces); an unknown name stands for
  // itself.
  virtual std::wstring Resolve(std::wstring_view name) = 0;

  // While registry recording is on: the new status's key list for |root|
  // (HKLM's for HKEY_LOCAL_MACHINE, HKCU's for any other root). Null when
  // recording is off.
  virtual std::vector<RegistryKeyRecord>* GetRegistryRecords(HKEY root) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_PLACEHOLDER_RESOLVER_H_
