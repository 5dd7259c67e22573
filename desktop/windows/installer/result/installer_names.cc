#include "desktop/windows/installer/result/installer_names.h"

#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/branding_config.h"

namespace installer {

std::string FormatWithProductName(const char* format, bool lower_case) {
  // Read once: the branding document does not change while the process runs.
  static const std::string* product_name = new std::string(branding::GetProductName());
  std::string text = base::StringPrintf(format, product_name->c_str());
  return lower_case ? base::ToLowerASCII(text) : text;
}

std::wstring GetInstallerFolderName() {
  return base::UTF8ToWide(FormatWithProductName("%s Installer", false));
}

std::wstring GetInstallerLogFileName(const SYSTEMTIME& time) {
  std::string name = FormatWithProductName("%s_installer", true);
  name += base::StringPrintf("_%04d%02d%02d%02d%02d%02d%03d.log", time.wYear, time.wMonth,
                             time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
  return base::UTF8ToWide(name);
}

}  // namespace installer
