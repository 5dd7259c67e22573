#include "desktop/windows/installer/service/security_object_name.h"

namespace installer {

namespace {

struct RegistryRootName {
  HKEY root;
  const wchar_t* name;
};

}  // namespace

std::wstring GetSecurityObjectName(HKEY root, std::wstring_view key_path) {
  const RegistryRootName kRootNames[] = {
      {HKEY_CLASSES_ROOT, L"CLASSES_ROOT\\"},
      {HKEY_CURRENT_USER, L"CURRENT_USER\\"},
      {HKEY_LOCAL_MACHINE, L"MACHINE\\"},
      {HKEY_USERS, L"USERS\\"},
  };
  for (const RegistryRootName& root_name : kRootNames) {
    if (root_name.root == root) return std::wstring(root_name.name).append(key_path);
  }
  return std::wstring();
}

}  // namespace installer
