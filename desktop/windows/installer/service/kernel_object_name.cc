#include "desktop/windows/installer/service/kernel_object_name.h"

#include "base/files/path_identity.h"

namespace installer {

std::wstring MakeKernelObjectName(std::wstring_view base_name, const base::FilePath& path,
                                  bool global) {
  std::wstring name = std::wstring(base_name) + L"/" + base::PathIdentity(path);
  for (wchar_t& c : name) {
    if (c == L'\\') c = L'/';
  }
  return (global ? L"Global\\" : L"Local\\") + name;
}

}  // namespace installer
