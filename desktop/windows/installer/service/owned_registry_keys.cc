#include "desktop/windows/installer/service/owned_registry_keys.h"

#include <string>

#include "base/strings/string_util.h"
#include "desktop/windows/installer/service/registry_entry.h"
#include "desktop/windows/installer/service/registry_key_path.h"
#include "desktop/windows/installer/service/service_utils.h"

namespace installer {

namespace {

struct OwnedKey {
  // The shared key the owned one lies in; null for the Uninstall key.
  const wchar_t* parent;
  // A template of the owned key's name.
  const wchar_t* name;
  // The name only begins so: uninstall entries carry the version after it.
  bool prefix;
};

constexpr OwnedKey kOwnedKeys[] = {
    {L"Software\\Classes", L"{ProgID}", false},
    {L"Software\\Classes", L".tkx", false},
    {L"Software\\Classes\\Applications", L"{Executable}", false},
    {L"Software\\Clients\\StartMenuInternet", L"{ProgID}", false},
    {L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths", L"{Executable}", false},
    {nullptr, L"{Product} ", true},
};

// The first component of |path|.
std::wstring_view FirstComponent(std::wstring_view path) {
  return path.substr(0, path.find(L'\\'));
}

bool IsOwnedName(std::wstring_view name, const OwnedKey& owned, PlaceholderResolver* resolver) {
  const std::wstring expected = ExpandRegistryPlaceholders(owned.name, resolver);
  if (expected.empty()) return false;
  if (owned.prefix) {
    return name.size() > expected.size() && base::StartsWithCaseInsensitiveASCII(name, expected);
  }
  return base::EqualsCaseInsensitiveASCII(name, expected);
}

}  // namespace

bool IsOwnedRegistryKey(std::wstring_view key_path, PlaceholderResolver* resolver) {
  if (!IsValidRegistryKeyPath(key_path)) return false;
  const std::wstring uninstall_key = GetUninstallRegistryKey();
  for (const OwnedKey& owned : kOwnedKeys) {
    const std::wstring_view parent =
        owned.parent ? std::wstring_view(owned.parent) : std::wstring_view(uninstall_key);
    if (key_path.size() <= parent.size() || !IsRegistryKeyAtOrBelow(key_path, parent)) continue;
    if (IsOwnedName(FirstComponent(key_path.substr(parent.size() + 1)), owned, resolver))
      return true;
  }
  return false;
}

}  // namespace installer
