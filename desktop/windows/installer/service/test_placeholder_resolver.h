// For tests: a placeholder resolver with a table of values and, while
// recording is on, the key lists of a status to record into.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TEST_PLACEHOLDER_RESOLVER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TEST_PLACEHOLDER_RESOLVER_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/placeholder_resolver.h"

namespace installer::test {

class TestPlaceholderResolver : public PlaceholderResolver {
 public:
  std::wstring Resolve(std::wstring_view name) override {
    auto found = values.find(std::wstring(name));
    return found == values.end() ? std::wstring(name) : found->second;
  }
  std::vector<RegistryKeyRecord>* GetRegistryRecords(HKEY root) override {
    if (!status) return nullptr;
    return root == HKEY_LOCAL_MACHINE ? &status->hklm_keys : &status->hkcu_keys;
  }

  std::map<std::wstring, std::wstring> values;
  // Null while recording is off.
  InstallationStatus* status = nullptr;
};

}  // namespace installer::test

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TEST_PLACEHOLDER_RESOLVER_H_
