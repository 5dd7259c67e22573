// For tests: a key of its own below HKCU or HKLM that is gone when the test
// ends, and a listing of a key's tree (values byte for byte, access lists)
// to compare the registry before and after.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_TEST_REGISTRY_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_TEST_REGISTRY_H_

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/win/registry.h"

namespace installer::test {

struct RegistryValueSnapshot {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;

  friend bool operator==(const RegistryValueSnapshot&, const RegistryValueSnapshot&) = default;
};

struct RegistryKeySnapshot {
  std::map<std::wstring, RegistryValueSnapshot> values;
  // The group and access list, self-relative.
  std::vector<uint8_t> security;

  friend bool operator==(const RegistryKeySnapshot&, const RegistryKeySnapshot&) = default;
};

// Keyed by the path below the listed key; "" is the key itself.
using RegistryTree = std::map<std::wstring, RegistryKeySnapshot>;

inline void ListRegistryTreeInto(HKEY root, const std::wstring& path, REGSAM view,
                                 const std::wstring& relative, RegistryTree* tree) {
  base::win::RegKey key;
  if (key.Open(root, path.c_str(), KEY_READ | view) != ERROR_SUCCESS) return;
  RegistryKeySnapshot& snapshot = (*tree)[relative];
  DWORD size = 0;
  constexpr SECURITY_INFORMATION kInformation =
      GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  ::RegGetKeySecurity(key.Handle(), kInformation, nullptr, &size);
  snapshot.security.resize(size);
  ::RegGetKeySecurity(key.Handle(), kInformation, snapshot.security.data(), &size);
  for (base::win::RegistryValueIterator value(root, path.c_str(), view); value.Valid(); ++value)
    snapshot.values[value.Name()] = {value.Type(), value.Data()};
  std::vector<std::wstring> names;
  for (base::win::RegistryKeyIterator sub_key(root, path.c_str(), view); sub_key.Valid();
       ++sub_key) {
    names.push_back(sub_key.Name());
  }
  for (const std::wstring& name : names) {
    ListRegistryTreeInto(root, path + L"\\" + name, view,
                         relative.empty() ? name : relative + L"\\" + name, tree);
  }
}

// Empty when the key does not exist.
inline RegistryTree ListRegistryTree(HKEY root, const std::wstring& path, REGSAM view = 0) {
  RegistryTree tree;
  ListRegistryTreeInto(root, path, view, L"", &tree);
  return tree;
}

inline bool RegistryKeyExists(HKEY root, const std::wstring& path, REGSAM view = 0) {
  base::win::RegKey key;
  return key.Open(root, path.c_str(), KEY_QUERY_VALUE | view) == ERROR_SUCCESS;
}

// Deletes |path| with its tree, in |view|.
inline void DeleteRegistryTree(HKEY root, const std::wstring& path, REGSAM view = 0) {
  const size_t separator = path.rfind(L'\\');
  const std::wstring parent = separator == std::wstring::npos ? L"" : path.substr(0, separator);
  base::win::RegKey key;
  if (key.Open(root, parent.c_str(), KEY_ENUMERATE_SUB_KEYS | view) == ERROR_SUCCESS)
    key.DeleteKey(path.substr(separator == std::wstring::npos ? 0 : separator + 1).c_str());
}

// "Software\TarnaTest<pid>.<name>" below |root|, removed with its tree (in
// both views) when the test ends, and at the start in case an earlier run
// was cut short.
class ScopedTestRegistryKey {
 public:
  ScopedTestRegistryKey(HKEY root, const wchar_t* name)
      : root_(root),
        path_(L"Software\\TarnaTest" + std::to_wstring(::GetCurrentProcessId()) + L"." + name) {
    Remove();
  }
  ScopedTestRegistryKey(const ScopedTestRegistryKey&) = delete;
  ScopedTestRegistryKey& operator=(const ScopedTestRegistryKey&) = delete;
  ~ScopedTestRegistryKey() { Remove(); }

  HKEY root() const { return root_; }
  const std::wstring& path() const { return path_; }
  std::wstring Below(const std::wstring& relative) const { return path_ + L"\\" + relative; }

 private:
  void Remove() {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) DeleteRegistryTree(root_, path_, view);
  }

  const HKEY root_;
  const std::wstring path_;
};

}  // namespace installer::test

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_TEST_REGISTRY_H_
