#include "desktop/windows/installer/service/product_names.h"

#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/branding_config.h"

namespace installer {

std::string GetBrowserExeName() { return branding::GetBrandingConfig().GetFileNameBase() + ".exe"; }

std::wstring GetProductRegistryKey() {
  return L"Software\\" + base::UTF8ToWide(branding::GetBrandingConfig().GetCompanyName());
}

std::wstring GetUninstallRegistryKey() {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
}

}  // namespace installer
